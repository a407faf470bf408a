// Peer text in the room server's log: one value can neither end a line nor drive a terminal.
#include <gtest/gtest.h>

#include "servers/rooms/log_field.h"

namespace sky::test {
namespace {

TEST(LogFieldTest, EscapesWhatCouldForgeOrCutALineAndKeepsPlainText) {
  struct Case {
    std::string value;
    std::string logged;
  };
  using namespace std::string_literals;
  for (const Case& c : {
           Case{"417", "\"417\""},
           Case{"合言葉", "\"合言葉\""},
           Case{"a\nb\r", "\"a\\x0Ab\\x0D\""},
           Case{"\x1b[2J", "\"\\x1B[2J\""},
           Case{"cut\0here"s, "\"cut\\x00here\""},
           Case{"say \"hi\" \\", "\"say \\\"hi\\\" \\\\\""},
           Case{"\xc2\x9b" "31m", "\"\\x9B31m\""},           // C1 control sequence introducer
           Case{"x\xe2\x80\xa8y", "\"x\\u2028y\""},          // line separator
           Case{"\xe2\x80\xae" "evil", "\"\\u202Eevil\""},      // right-to-left override
           Case{"\xff\xc3", "\"\\xFF\\xC3\""},               // not UTF-8
       })
    EXPECT_EQ(LogField(c.value), c.logged) << c.logged;
}

TEST(LogFieldTest, ALongValueIsCutWithAMarkAndNeverInsideACharacter) {
  EXPECT_EQ(LogField(std::string(900, 'v'), 8), "\"vvvvvvvv\"...(cut, 900 bytes)");
  EXPECT_EQ(LogField("ab合言葉", 4), "\"ab\"...(cut, 11 bytes)");
  EXPECT_EQ(LogField("9\n", 32, false), "9\\x0A");
}

}  // namespace
}  // namespace sky::test
