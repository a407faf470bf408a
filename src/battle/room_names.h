#pragma once
#include <string>

namespace sky {

// The names of the two kinds of room on the server. Random rooms and keyword rooms live in
// separate namespaces, so a keyword such as "235" never meets a player waiting in random room
// 235, and a random search never walks into a friend's room. What is wrong with a keyword is
// said in words the lobby shows.
class RoomNames {
 public:
  static constexpr const char* kRandomPrefix = "r:";
  static constexpr const char* kKeywordPrefix = "k:";

  enum class KeywordProblem { None, Empty, CannotBeDrawn };

  static std::string Random(int number) { return kRandomPrefix + std::to_string(number); }
  static std::string Keyword(const std::string& keyword) { return kKeywordPrefix + keyword; }
  // Empty or only spaces (also ideographic ones), or a character the game's font has no
  // picture for (emoji and pictographs).
  static KeywordProblem Check(const std::string& keyword);
};

}  // namespace sky
