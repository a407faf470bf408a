#pragma once
#include <functional>
#include <string>

namespace sky {

// A short message shown over the game for a moment (the desktop share sheet says the text was
// copied). The window's drawer shows it; it fades out at the end.
class ScreenNotice {
 public:
  static constexpr double kShowSeconds = 2.0;
  static constexpr double kFadeSeconds = 0.3;

  // `clock` gives seconds; by default SDL's millisecond ticks.
  explicit ScreenNotice(std::function<double()> clock = {});

  void Show(std::string text);
  // The text to show now and its opacity (0 when nothing is shown).
  const std::string& Text() const { return text_; }
  float Opacity() const;

 private:
  std::function<double()> clock_;
  std::string text_;
  double shownAt_ = 0.0;
};

}  // namespace sky
