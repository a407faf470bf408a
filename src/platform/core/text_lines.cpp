/*
 * Splits text into lines at '\n' and reads whole files into strings, throwing LoadError when a
 * file cannot be opened or read.
 */
#include "platform/core/text_lines.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/core/load_error.h"

namespace sky {

void TextLines::ForEach(std::string_view text, const std::function<void(std::string_view)>& line) {
  size_t start = 0;
  // '<=' makes empty text give one empty line, and "a\n" give "a" and then "".
  while (start <= text.size()) {
    const size_t end = std::min(text.find('\n', start), text.size());
    line(text.substr(start, end - start));
    start = end + 1;
  }
}

std::string TextLines::ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw LoadError(path + ": cannot open file");
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) throw LoadError(path + ": cannot read file");
  return text.str();
}

}  // namespace sky
