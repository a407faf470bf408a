/*
 * Carries out system requests by appending them to lists, in call order and with repeats kept, for
 * the caller to read back.
 */
#pragma once
#include <string>
#include <vector>

#include "platform/system/system_services.h"

namespace sky {

// Headless system services: remembers what was opened and shared.
class SystemRecorder : public SystemServices {
 public:
  struct Shared {
    std::string text;
    std::string url;
  };
  void OpenAddress(const std::string& url) override { opened_.push_back(url); }
  void Share(const std::string& text, const std::string& url) override {
    shared_.push_back({text, url});
  }
  // A reference to the live list: it shows later calls and lasts only as long as the recorder.
  const std::vector<std::string>& Opened() const { return opened_; }
  const std::vector<Shared>& SharedItems() const { return shared_; }

 private:
  std::vector<std::string> opened_;
  std::vector<Shared> shared_;
};

}  // namespace sky
