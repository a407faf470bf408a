#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace sky {

// The rule for a name on the boards, the same in the game and in the data store: printable
// characters only (no control or format characters such as a tab, U+0085 or a zero-width
// space), no space at either end, inner spaces of any kind as one plain space, and at least one
// character that shows (an ideographic space or a lone joiner is blank).
class PlayerName {
 public:
  // What the game saves of a typed name: the rule applied, cut to `maxCharacters`; "" when
  // nothing printable is left.
  static std::string Clean(std::string_view typed, size_t maxCharacters);
  // True when `name` is valid UTF-8 that already follows the rule and fits.
  static bool Follows(std::string_view name, size_t maxCharacters);
};

}  // namespace sky
