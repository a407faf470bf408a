/*
 * Cuts text at line feeds and passes on views, without copying.
 */
#include "platform/base/text_lines.h"

#include <algorithm>

namespace sky {

void TextLines::ForEach(std::string_view text, const std::function<void(std::string_view)>& line) {
  size_t start = 0;
  // With "a\n", start reaches 2, equal to the size, and gives a last empty line; empty text gives
  // one empty line.
  while (start <= text.size()) {
    const size_t end = std::min(text.find('\n', start), text.size());
    line(text.substr(start, end - start));
    start = end + 1;
  }
}

}  // namespace sky
