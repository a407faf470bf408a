#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace sky {

// The line-by-line reading that our text formats (sprites, sounds) share.
class TextLines {
 public:
  // Calls `line` for every '\n'-separated line of `text`, in order, the last one included even
  // when it has no line break.
  static void ForEach(std::string_view text, const std::function<void(std::string_view)>& line);
};

}  // namespace sky
