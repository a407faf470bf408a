// The house ads beside the classes: the real server over loopback answers each unit with its
// creatives in turn, refuses what it should, and will not start on a broken catalog.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/base/data_dir.h"
#include "protocol/cloud_api.h"
#include "harness/temp_dir.h"
#include "servers/cloud/ad_catalog.h"
#include "harness/cloud_process.h"

namespace sky::test {
namespace {

// Tests the ad catalog from both ends: through HTTP against a running server, and by handing
// broken catalogs straight to AdCatalog::Parse. Creative and Catalog build one valid catalog that
// the tests reuse or spoil in a single place. In the fixture, Start writes the catalog to disk,
// starts the server on it and only then creates the client, so it must come before any request.
nlohmann::json Creative(const std::string& title, std::vector<std::string> kinds, int seconds = 5) {
  return {{"kinds", kinds},      {"title", title}, {"picture", "rabbit:idle"}, {"text", "a line"},
          {"address", "https://skyhop.example/" + title}, {"seconds", seconds}};
}

// nlohmann reads a list made up only of pairs that begin with a string as an object, so the units
// become an object, while the creatives stay an array.
nlohmann::json Catalog() {
  return {{"units", {{"rw", "rewarded"}, {"in", "interstitial"}, {"in2", "interstitial"}, {"lonely", "rewarded"}}},
          {"creatives", {Creative("a", {"rewarded", "interstitial"}), Creative("b", {"interstitial"}),
                         Creative("c", {"interstitial"})}}};
}

class AdsEndpoint : public ::testing::Test {
 protected:
  void Start(const nlohmann::json& catalog) {
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the server reads it.
    std::ofstream(dir_.Path() / "ads.json") << catalog.dump();
    server_.Start({"--db", (dir_.Path() / "cloud.sqlite").string(), "--ads", (dir_.Path() / "ads.json").string(),
                   "--settings", (dir_.Path() / "none.json").string(), "--rate", "0"});
    // The client needs the port, which belongs to the started server.
    client_ = std::make_unique<CloudClient>(server_.Port());
  }
  Answer Get(const std::string& unit, httplib::Headers headers = {{cloud_api::kApplicationKeyHeader, kTestKey}}) {
    return client_->Call("GET", "/1/ads/" + unit, "", std::move(headers));
  }

  // Members are destroyed in reverse order, so the folder declared first outlives the server that
  // has its database and catalog in it.
  TempDir dir_{"ads"};
  CloudProcess server_;
  std::unique_ptr<CloudClient> client_;
};

TEST_F(AdsEndpoint, EachUnitGetsTheCreativesOfItsKindInTurn) {
  Start(Catalog());
  auto titles = [&](const std::string& unit, int n) {
    std::string seen;
    for (int i = 0; i < n; ++i) {
      const Answer a = Get(unit);
      EXPECT_EQ(a.status, 200) << a.body.dump();
      EXPECT_EQ(a.body["kind"], unit == "rw" ? "rewarded" : "interstitial");
      seen += a.body["creative"].value("title", "?");
    }
    return seen;
  };
  // Three creatives list interstitial, in the order a, b, c, so the fourth request starts again at
  // a.
  EXPECT_EQ(titles("in", 4), "abca");
  // Only a lists rewarded, so its turn comes back to itself at once.
  EXPECT_EQ(titles("rw", 2), "aa");
  EXPECT_EQ(titles("in2", 2), "ab") << "each unit keeps its own turn";
  const nlohmann::json shown = Get("rw").body["creative"];
  // The kinds are erased just below, so an empty list will do here; the seconds come from the
  // default of 5.
  nlohmann::json expected = Creative("a", {});
  expected.erase("kinds");
  EXPECT_EQ(shown, expected) << "title, picture, text, address and seconds; not the kinds";
}

TEST_F(AdsEndpoint, RefusesWithoutTheKeyAnUnknownUnitAWriteAndHasNothingForAnEmptyKind) {
  nlohmann::json catalog = Catalog();
  // With only an interstitial creative left, the unit rw is still known but has nothing to show.
  // That separates code 131 from the 130 of an unknown unit, both with status 404.
  catalog["creatives"] = {Creative("b", {"interstitial"})};
  Start(catalog);
  struct Case {
    const char* what;
    std::string method;
    std::string target;
    httplib::Headers headers;
    int status;
    int code;
  };
  const httplib::Headers key{{cloud_api::kApplicationKeyHeader, kTestKey}};
  const Case cases[] = {
      {"no key", "GET", "/1/ads/in", {}, 401, 110},
      {"a wrong key", "GET", "/1/ads/in", {{cloud_api::kApplicationKeyHeader, "guess"}}, 401, 110},
      {"a key one character short", "GET", "/1/ads/in",
       {{cloud_api::kApplicationKeyHeader, std::string(kTestKey).substr(1)}}, 401, 110},
      {"an unknown unit", "GET", "/1/ads/nobody", key, 404, 130},
      {"a unit with a path in it", "GET", "/1/ads/in/../rw", key, 404, 130},
      {"no creative of the unit's kind", "GET", "/1/ads/rw", key, 404, 131},
      {"a write", "POST", "/1/ads/in", key, 405, 108},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Answer a = client_->Call(c.method, c.target, "{}", c.headers);
    EXPECT_EQ(a.status, c.status) << a.body.dump();
    // A body without a code reads as 0, which matches none of the cases.
    EXPECT_EQ(a.body.value("code", 0), c.code);
  }
  EXPECT_EQ(Get("in").status, 200) << "still serving after every refusal";
}

TEST(AdCatalog, RefusesWhatIsNotAPlainCreativeNamingIt) {
  struct Case {
    const char* field;
    nlohmann::json value;
    const char* named;
  };
  // Each row spoils one field of an otherwise valid catalog. The empty kinds need json::array(),
  // because plain braces would make a null instead of an empty list.
  const Case cases[] = {
      {"address", "javascript:alert(1)", "address"},
      {"address", "file:///etc/passwd", "address"},
      {"address", "https://a.example/ x", "address"},
      {"seconds", 0, "seconds"},
      {"seconds", 61, "seconds"},
      {"seconds", "5", "seconds"},
      {"picture", "../secret", "picture"},
      {"text", "two\nlines", "text"},
      {"title", std::string(25, 'x'), "title"},
      {"kinds", {"popup"}, "kinds"},
      {"kinds", nlohmann::json::array(), "kinds"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " = " + c.value.dump());
    nlohmann::json catalog = Catalog();
    // Spoiling the second creative rather than the first shows that the message carries the real
    // index, creatives[1].
    catalog["creatives"][1][c.field] = c.value;
    try {
      cloud::AdCatalog::Parse(catalog);
      ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(std::string("creatives[1].") + c.named), std::string::npos) << e.what();
    }
  }
  nlohmann::json badUnit = Catalog();
  // A unit's name is one segment of the request path /1/ads/<unit>, where a slash would split it.
  badUnit["units"]["a/b"] = "rewarded";
  EXPECT_THROW(cloud::AdCatalog::Parse(badUnit), std::runtime_error);
  // Starts from a fresh catalog, so that the next refusal can only come from the unknown kind and
  // not from the unit a/b.
  badUnit = Catalog();
  badUnit["units"]["x"] = "banner";
  EXPECT_THROW(cloud::AdCatalog::Parse(badUnit), std::runtime_error);
  EXPECT_NO_THROW(cloud::AdCatalog::Load(DataDir(SKYHOP_SOURCE_DIR).Ads())) << "the project's own";
}

}  // namespace
}  // namespace sky::test
