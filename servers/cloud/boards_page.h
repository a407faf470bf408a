#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace sky::cloud {

// One row of a public board: its place, the record and what the board shows of it.
struct BoardRow {
  int64_t rank = 0;
  std::string objectId;
  std::string name;
  int64_t score = 0;
};

// The public boards page: a read-only HTML table of a board's rows in the game's pixel style,
// readable on a phone and on a desktop, with the player's own row marked when the link names it.
class BoardsPage {
 public:
  static std::string Render(const std::string& className, const std::vector<BoardRow>& rows, const std::string& own);
  // Text as HTML shows it, never as markup.
  static std::string Escaped(const std::string& text);
  // The board's title as the game names its modes.
  static std::string Title(const std::string& className);
};

}  // namespace sky::cloud
