/*
 * Opens web addresses through SDL and shares text by copying it to the clipboard; failures are
 * logged, not thrown.
 */
#include "platform/sdl/sdl_system.h"

#include <SDL.h>

namespace sky {

SdlSystem::SdlSystem(LogSink log) : log_(std::move(log)) {}

bool SdlSystem::IsWebAddress(const std::string& url) {
  // Only a match at position 0 counts, and the test is case-sensitive.
  const bool scheme = url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0;
  // Control characters and spaces never belong in an address handed to another program.
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7F) return false;
  return scheme;
}

void SdlSystem::OpenAddress(const std::string& url) {
  if (!IsWebAddress(url)) {
    if (log_) log_("open address: not a web address, not opened");
    return;
  }
  if (SDL_OpenURL(url.c_str()) != 0 && log_) log_(std::string("open address failed: ") + SDL_GetError());
}

std::string SdlSystem::ClipboardText(const std::string& text, const std::string& url) {
  // With one part empty the other is copied alone, without a stray space.
  if (text.empty()) return url;
  if (url.empty()) return text;
  return text + " " + url;
}

void SdlSystem::Share(const std::string& text, const std::string& url) {
  if (SDL_SetClipboardText(ClipboardText(text, url).c_str()) != 0) {
    if (log_) log_(std::string("share: cannot copy to the clipboard: ") + SDL_GetError());
    return;
  }
  // Reached only after the copy succeeded, so the notice is true.
  notice_.Show(kCopiedNotice);
}

}  // namespace sky
