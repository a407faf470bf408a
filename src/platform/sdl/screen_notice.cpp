/*
 * Keeps one message and the time it was shown; opacity follows from its age, so nothing needs
 * ticking.
 */
#include "platform/sdl/screen_notice.h"

#include <algorithm>

#include <SDL.h>

namespace sky {

ScreenNotice::ScreenNotice(std::function<double()> clock) : clock_(std::move(clock)) {
  if (!clock_) clock_ = [] { return static_cast<double>(SDL_GetTicks64()) / 1000.0; };
}

void ScreenNotice::Show(std::string text) {
  text_ = std::move(text);
  shownAt_ = clock_();
}

float ScreenNotice::Opacity() const {
  if (text_.empty()) return 0.0f;
  const double age = clock_() - shownAt_;
  if (age < 0.0 || age >= kShowSeconds) return 0.0f;
  // At age 1.85 this gives 0.15 / 0.3 = 0.5; up to age 1.7 it clamps to 1.
  return static_cast<float>(std::clamp((kShowSeconds - age) / kFadeSeconds, 0.0, 1.0));
}

}  // namespace sky
