// What the game takes from a creative the store sent: a whole one or none, an address only
// when it is a plain http(s) one, a length within bounds.
#include <gtest/gtest.h>

#include "platform/ads/ad_creative.h"

namespace sky {
namespace {

// A creative that is accepted unchanged. The cases below spoil one field at a time, so a different
// result comes from that field alone.
nlohmann::json Sent() {
  return {{"title", "t"}, {"picture", "rabbit:idle"}, {"text", "x"}, {"address", "https://a.example/p?q=1"}, {"seconds", 9}};
}

TEST(AdCreative, TakesAWholeCreativeAndOnlyPlainWebAddresses) {
  const std::optional<AdCreative> whole = AdCreative::FromJson(Sent());
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->address, "https://a.example/p?q=1");
  EXPECT_EQ(whole->seconds, 9);

  struct Case {
    const char* field;
    nlohmann::json value;
    // When false, the whole creative must be refused, and the address and seconds of the case are
    // not compared.
    bool kept;
    std::string address;
    int seconds;
  };
  // Three outcomes: an address that is not plain http(s) becomes empty while the creative is kept;
  // whole seconds out of bounds move to the nearest bound, 0 to kMinSeconds and 100000 to
  // kMaxSeconds; a value of the wrong type refuses the creative. 2.5 seconds counts as a wrong
  // type and is not rounded.
  const Case cases[] = {
      {"address", "http://a.example:8080/x", true, "http://a.example:8080/x", 9},
      {"address", "javascript:alert(1)", true, "", 9},
      {"address", "file:///etc/passwd", true, "", 9},
      {"address", "https://a.example/ x", true, "", 9},
      {"address", "-o https://a.example", true, "", 9},
      {"seconds", 0, true, "https://a.example/p?q=1", AdCreative::kMinSeconds},
      {"seconds", 100000, true, "https://a.example/p?q=1", AdCreative::kMaxSeconds},
      {"seconds", 2.5, false, "", 0},
      {"title", 3, false, "", 0},
      {"picture", nullptr, false, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " = " + c.value.dump());
    nlohmann::json sent = Sent();
    sent[c.field] = c.value;
    const std::optional<AdCreative> got = AdCreative::FromJson(sent);
    ASSERT_EQ(got.has_value(), c.kept);
    if (!got) continue;
    EXPECT_EQ(got->address, c.address);
    EXPECT_EQ(got->seconds, c.seconds);
  }
  // A missing text is refused, and so is JSON that is not an object.
  nlohmann::json missing = Sent();
  missing.erase("text");
  EXPECT_FALSE(AdCreative::FromJson(missing));
  EXPECT_FALSE(AdCreative::FromJson(nlohmann::json::array()));
}

}  // namespace
}  // namespace sky
