#pragma once
#include <functional>
#include <string>

#include "platform/sdl/screen_notice.h"
#include "platform/system/system_services.h"

namespace sky {

// The desktop's system services: addresses open in the user's browser; the share sheet,
// which a desktop lacks, copies the text and the address to the clipboard and says so on
// screen for a moment.
class SdlSystem : public SystemServices {
 public:
  static constexpr const char* kCopiedNotice = "クリップボードにコピーしました";

  using LogSink = std::function<void(const std::string&)>;
  explicit SdlSystem(LogSink log);

  void OpenAddress(const std::string& url) override;
  void Share(const std::string& text, const std::string& url) override;

  const ScreenNotice& Notice() const { return notice_; }
  // What Share puts on the clipboard.
  static std::string ClipboardText(const std::string& text, const std::string& url);
  // Only web addresses are handed to the system opener.
  static bool IsWebAddress(const std::string& url);

 private:
  LogSink log_;
  ScreenNotice notice_;
};

}  // namespace sky
