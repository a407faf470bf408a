// UTF-8 as every part reads it: bytes that are no character count as one each, are shown as
// "\xHH" in logs and dumps, and are never read past or dropped with their neighbours.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "../support/case_name.h"
#include "platform/base/utf8_text.h"
#include "platform/ui/input_field.h"

namespace sky {
namespace {

// One text and what the Utf8Text calls must make of it. The count is in characters, with a stray
// byte counting as one. The expected strings are plain C strings, so they end at the first zero
// byte.
struct Utf8Case {
  const char* name;
  std::string text;
  const char* escaped;
  size_t count;
  const char* firstTwo;
  const char* withoutLast;
};

// Prints the name only, which keeps the invalid bytes of the text out of the test output.
void PrintTo(const Utf8Case& c, std::ostream* out) { *out << c.name; }

class Utf8Cases : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Cases, CountCutAndShowEveryByte) {
  const Utf8Case& c = GetParam();
  EXPECT_EQ(Utf8Text::Escaped(c.text), c.escaped);
  EXPECT_EQ(Utf8Text::Count(c.text), c.count);
  EXPECT_EQ(Utf8Text::Characters(c.text).size(), c.count);
  EXPECT_EQ(Utf8Text::Decode(c.text).size(), c.count);
  EXPECT_EQ(Utf8Text::First(c.text, 2), c.firstTwo);
  EXPECT_EQ(Utf8Text::WithoutLast(c.text), c.withoutLast);
  EXPECT_TRUE(Utf8Text::IsValid(Utf8Text::Escaped(c.text)));
  EXPECT_TRUE(Utf8Text::IsValid(Utf8Text::Replaced(c.text)));
  EXPECT_EQ(Utf8Text::IsValid(c.text), Utf8Text::Escaped(c.text) == c.text);
}

// Some literals are split before "abc" because a hex escape takes in every hex digit that follows,
// and a, b and c are hex digits. OverlongSlash spells "/" in two bytes where UTF-8 allows only
// one, and EncodedSurrogate spells U+D800, which UTF-8 forbids, so those bytes count singly.
INSTANTIATE_TEST_SUITE_P(
    Utf8, Utf8Cases,
    ::testing::Values(
        Utf8Case{"Empty", "", "", 0, "", ""},
        Utf8Case{"Ascii", "abc", "abc", 3, "ab", "ab"},
        Utf8Case{"Japanese", "名無しさん", "名無しさん", 5, "名無", "名無しさ"},
        Utf8Case{"FourByteCharacter", "a\xF0\x9F\x90\x87", "a\xF0\x9F\x90\x87", 2, "a\xF0\x9F\x90\x87", "a"},
        Utf8Case{"StrayContinuationBytes", "\x80\x80" "abc", "\\x80\\x80abc", 5, "\x80\x80", "\x80\x80" "ab"},
        Utf8Case{"CutOffAtTheEnd", "a\xE3\x81", "a\\xE3\\x81", 3, "a\xE3", "a\xE3"},
        Utf8Case{"StrayByteAfterACharacter", "a\xFF", "a\\xFF", 2, "a\xFF", "a"},
        Utf8Case{"OverlongSlash", "\xC0\xAF/", "\\xC0\\xAF/", 3, "\xC0\xAF", "\xC0\xAF"},
        Utf8Case{"EncodedSurrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80", 3, "\xED\xA0", "\xED\xA0"}),
    test::CaseName());

TEST(Utf8Text, AnInputFieldLimitsAndErasesWholeCharactersAndStrayBytesAlike) {
  auto limited = InputField::Load(nlohmann::json::parse(R"({"characterLimit": 3})"), "test");
  limited->Type("\x80\x80" "abc");
  EXPECT_EQ(limited->Value(), "\x80\x80" "a");
  limited->Backspace();
  EXPECT_EQ(limited->Value(), "\x80\x80");
  // The stray bytes already fill two of the three places, so only the first of the five characters
  // fits.
  limited->Type("名無しさん");
  EXPECT_EQ(limited->Value(), "\x80\x80名");
  // Removes all three bytes of the character at once and leaves the stray bytes before it.
  limited->Backspace();
  EXPECT_EQ(limited->Value(), "\x80\x80");
}

}  // namespace
}  // namespace sky
