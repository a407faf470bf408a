// The one name rule of the boards: what the game makes of a typed name, and what the store
// takes as it is.
#include <gtest/gtest.h>

#include <string>

#include "platform/base/player_name.h"

namespace sky {
namespace {

struct NameCase {
  std::string typed;
  std::string saved;  // "" when nothing printable is left
};

TEST(PlayerName, TheGameCleansWhatTheStoreWouldRefuse) {
  const NameCase cases[] = {
      {"タロウ", "タロウ"},
      {"  タロウ\t", "タロウ"},
      {"a\tb", "a b"},
      {"a\u0085b", "a b"},
      {"a \u3000 b", "a b"},
      {"\u200b\u200b", ""},
      {"\u3000", ""},
      {"\u200d", ""},
      {"", ""},
      {"ab\u200bc\u202e", "abc"},
      {"x\xff" "y", "xy"},
      {"一二三四五六七八九十一", "一二三四五六七八九十"},
      {"123456789 0", "123456789"},
      {"🎵\ufe0f", "🎵\ufe0f"},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.typed);
    const std::string saved = PlayerName::Clean(c.typed, 10);
    EXPECT_EQ(saved, c.saved);
    // What the game saves the store takes; what it changed the store refuses.
    if (!saved.empty()) {
      EXPECT_TRUE(PlayerName::Follows(saved, 10));
    }
    EXPECT_EQ(PlayerName::Follows(c.typed, 10), !c.typed.empty() && saved == c.typed);
  }
}

}  // namespace
}  // namespace sky
