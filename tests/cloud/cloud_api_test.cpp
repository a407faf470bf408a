// The data store server through HTTP on loopback, on each database: answers to good and bad
// requests, ownership, ordering and paging, rate limits and the request log.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "protocol/cloud_api.h"
#include "backend_fixture.h"
#include "raw_connection.h"

namespace sky::test {
namespace {

using CloudApi = BackendTest;

enum class Auth { KeyAndToken, KeyOnly, None, WrongKey, UnknownToken };

httplib::Headers HeadersFor(Auth auth, const std::string& token) {
  switch (auth) {
    case Auth::KeyAndToken: return {{cloud_api::kApplicationKeyHeader, kTestKey}, {cloud_api::kInstallationTokenHeader, token}};
    case Auth::KeyOnly: return {{cloud_api::kApplicationKeyHeader, kTestKey}};
    case Auth::None: return {};
    case Auth::WrongKey: return {{cloud_api::kApplicationKeyHeader, "guess"}, {cloud_api::kInstallationTokenHeader, token}};
    case Auth::UnknownToken:
      return {{cloud_api::kApplicationKeyHeader, kTestKey}, {cloud_api::kInstallationTokenHeader, std::string(64, 'a')}};
  }
  return {};
}

TEST_P(CloudApi, AnswersEveryRequestAndGoesOnServingAfterEveryBadOne) {
  StartServer();
  const std::string id = Client().Create("TAScore", {{"Score", 3}, {"Name", "a"}});
  const std::string token = Client().Token();
  ASSERT_FALSE(id.empty());
  struct Case {
    const char* method;
    std::string target;
    std::string body;
    Auth auth;
    int status;
    int code;  // 0: a success
  };
  const std::string obj = "/1/classes/TAScore/" + id;
  const Case cases[] = {
      {"GET", "/healthz", "", Auth::None, 200, 0},
      {"POST", "/1/installations", "{}", Auth::KeyOnly, 201, 0},
      {"POST", "/1/installations", "{}", Auth::None, 401, 110},
      {"POST", "/1/classes/TAScore", R"({"Score": 5, "Name": "名無し"})", Auth::KeyAndToken, 201, 0},
      {"POST", "/1/classes/TAScore", R"({"Score": 5})", Auth::KeyOnly, 401, 111},
      {"POST", "/1/classes/TAScore", R"({"Score": 5})", Auth::WrongKey, 401, 110},
      {"POST", "/1/classes/TAScore", R"({"Score": 5})", Auth::UnknownToken, 401, 111},
      {"POST", "/1/classes/Nope", R"({"Score": 5})", Auth::KeyAndToken, 404, 102},
      {"POST", "/1/classes/TAScore", R"({"Level": 5})", Auth::KeyAndToken, 400, 103},
      {"POST", "/1/classes/TAScore", R"({"Score": "5"})", Auth::KeyAndToken, 400, 104},
      {"POST", "/1/classes/TAScore", R"({"Score": 1.5})", Auth::KeyAndToken, 400, 104},
      {"POST", "/1/classes/TAScore", R"({"Score": -1})", Auth::KeyAndToken, 400, 104},
      {"POST", "/1/classes/TAScore", R"({"Score": 99999999999999999999})", Auth::KeyAndToken, 400, 104},
      {"POST", "/1/classes/TAScore", R"({"Name": 7})", Auth::KeyAndToken, 400, 104},
      // Names: at most what the game's field takes, printable, trimmed, not blank.
      {"POST", "/1/classes/TAScore", R"({"Name": "12345678901"})", Auth::KeyAndToken, 400, 104},
      {"POST", "/1/classes/TAScore", R"({"Name": "一二三四五六七八九十"})", Auth::KeyAndToken, 201, 0},
      {"POST", "/1/classes/TAScore", R"({"Name": "tab\there"})", Auth::KeyAndToken, 400, 104},
      {"POST", "/1/classes/TAScore", R"({"Name": "next\u0085line"})", Auth::KeyAndToken, 400, 104},
      {"POST", "/1/classes/TAScore", R"({"Name": "\u200b\u200b"})", Auth::KeyAndToken, 400, 104},
      {"POST", "/1/classes/TAScore", R"({"Name": "\u3000"})", Auth::KeyAndToken, 400, 104},
      {"POST", "/1/classes/TAScore", R"({"Name": " padded"})", Auth::KeyAndToken, 400, 104},
      {"POST", "/1/classes/TAScore", R"({"Name": ""})", Auth::KeyAndToken, 400, 104},
      {"POST", "/1/classes/TAScore", R"({"Name": "ミ ク🎵"})", Auth::KeyAndToken, 201, 0},
      {"POST", "/1/classes/TAScore", "{\"Name\": \"\xff\xfe\"}", Auth::KeyAndToken, 400, 100},
      {"POST", "/1/classes/TAScore", R"({"Score": 5)", Auth::KeyAndToken, 400, 100},
      {"POST", "/1/classes/TAScore", R"([5])", Auth::KeyAndToken, 400, 100},
      {"POST", "/1/classes/TAScore", std::string(17 * 1024, ' '), Auth::KeyAndToken, 413, 101},
      {"PUT", obj, R"({"Score": 9})", Auth::KeyAndToken, 200, 0},
      {"PUT", "/1/classes/TAScore/NoSuchObject1", R"({"Score": 9})", Auth::KeyAndToken, 404, 106},
      {"PUT", "/1/classes/TAScore/bad'id", R"({"Score": 9})", Auth::KeyAndToken, 404, 106},
      {"PUT", "/1/classes/ELScore/" + id, R"({"Score": 9})", Auth::KeyAndToken, 404, 106},
      {"GET", "/1/classes/TAScore?order=-Score", "", Auth::KeyAndToken, 200, 0},
      {"GET", "/1/classes/TAScore?order=-Score&limit=6&skip=1", "", Auth::KeyAndToken, 200, 0},
      {"GET", "/1/classes/TAScore?order=Score", "", Auth::KeyAndToken, 400, 105},
      {"GET", "/1/classes/TAScore?order=-Name", "", Auth::KeyAndToken, 400, 105},
      {"GET", "/1/classes/TAScore?order=-Level", "", Auth::KeyAndToken, 400, 103},
      {"GET", "/1/classes/TAScore", "", Auth::KeyAndToken, 400, 105},
      {"GET", "/1/classes/TAScore?order=-Score&limit=7", "", Auth::KeyAndToken, 400, 105},
      {"GET", "/1/classes/TAScore?order=-Score&limit=0", "", Auth::KeyAndToken, 400, 105},
      {"GET", "/1/classes/TAScore?order=-Score&skip=-1", "", Auth::KeyAndToken, 400, 105},
      {"GET", "/1/classes/TAScore?order=-Score&limit=2x", "", Auth::KeyAndToken, 400, 105},
      {"GET", "/1/classes/TAScore?order=-Score", "", Auth::None, 401, 110},
      {"GET", obj + "/rank?by=Score", "", Auth::KeyAndToken, 200, 0},
      {"GET", obj + "/rank?by=Name", "", Auth::KeyAndToken, 400, 105},
      {"GET", "/1/classes/TAScore/NoSuchObject1/rank?by=Score", "", Auth::KeyAndToken, 404, 106},
      {"GET", "/nothing", "", Auth::None, 404, 107},
      {"GET", "/1/classes/TAScore/a/b/c", "", Auth::KeyAndToken, 404, 107},
      {"DELETE", obj, "", Auth::KeyAndToken, 405, 108},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.target.substr(0, 60) + " " + c.body.substr(0, 60));
    const Answer a = Client().Call(c.method, c.target, c.body, HeadersFor(c.auth, token));
    EXPECT_EQ(a.status, c.status) << a.body.dump();
    ASSERT_TRUE(a.body.is_object()) << "every answer is a JSON object";
    if (c.code != 0) {
      EXPECT_EQ(a.body.value("code", 0), c.code) << a.body.dump();
      EXPECT_TRUE(a.body.contains("error") && a.body["error"].is_string()) << a.body.dump();
    }
    EXPECT_TRUE(Client().Healthy()) << "the server stopped answering";
  }
  const Answer rank = Client().As("GET", obj + "/rank?by=Score");
  EXPECT_EQ(rank.body.value("rank", 0), 1) << "the update to 9 put the record first";
}

TEST_P(CloudApi, OnlyTheCreatingInstallationChangesARecord) {
  StartServer();
  CloudClient other(Server().Port());
  const std::string id = Client().Create("TAScore", {{"Score", 4}, {"Name", "mine"}});
  ASSERT_FALSE(id.empty());
  const Answer refused = other.As("PUT", "/1/classes/TAScore/" + id, R"({"Score": 99, "Name": "theirs"})");
  EXPECT_EQ(refused.status, 403);
  EXPECT_EQ(refused.body.value("code", 0), 112);
  auto only = [&] { return Client().As("GET", "/1/classes/TAScore?order=-Score").body["results"]; };
  ASSERT_EQ(only().size(), 1u);
  EXPECT_EQ(only()[0]["Score"], 4);
  EXPECT_EQ(only()[0]["Name"], "mine");
  EXPECT_EQ(Client().As("PUT", "/1/classes/TAScore/" + id, R"({"Score": 6})").status, 200);
  EXPECT_EQ(only()[0]["Score"], 6);
  EXPECT_EQ(only()[0]["Name"], "mine") << "an update changes only the fields it names";
  // A second creation (a run that ends twice) answers the same record with the save's numbers;
  // the name stays the player's. One record per installation per board.
  const Answer again = Client().As("POST", "/1/classes/TAScore", R"({"Score": 8, "Name": "名無し"})");
  EXPECT_EQ(again.status, 201);
  EXPECT_EQ(again.body.value("objectId", ""), id);
  ASSERT_EQ(only().size(), 1u);
  EXPECT_EQ(only()[0]["Score"], 8);
  EXPECT_EQ(only()[0]["Name"], "mine");
  EXPECT_NE(Client().Create("ELScore", {{"Score", 1}}), id) << "another board has a record of its own";
}

TEST_P(CloudApi, QueriesComeInDescendingOrderWithEarlierUpdatesFirstAmongTies) {
  StartServer();
  // Scores 5, 7, 5, 2, 7, 5, 0: created in this order.
  const int scores[] = {5, 7, 5, 2, 7, 5, 0};
  std::vector<std::string> ids;
  std::vector<std::unique_ptr<CloudClient>> owners;  // one installation per record
  for (int s : scores) {
    owners.push_back(std::make_unique<CloudClient>(Server().Port()));
    ids.push_back(owners.back()->Create("TAScore", {{"Score", s}, {"Name", "n" + std::to_string(s)}}));
  }
  ASSERT_EQ(std::count(ids.begin(), ids.end(), ""), 0);
  // The first 5 is updated last: among the 5s it now comes after the others.
  ASSERT_EQ(owners[0]->As("PUT", "/1/classes/TAScore/" + ids[0], R"({"Score": 5})").status, 200);
  const std::vector<std::string> expected{ids[1], ids[4], ids[2], ids[5], ids[0], ids[3], ids[6]};
  auto page = [&](const std::string& query) {
    std::vector<std::string> got;
    const Answer a = Client().As("GET", "/1/classes/TAScore?order=-Score" + query);
    EXPECT_EQ(a.status, 200) << a.body.dump();
    for (const auto& r : a.body["results"]) {
      EXPECT_TRUE(r.contains("createdAt") && r.contains("updatedAt") && r.contains("Name"));
      got.push_back(r["objectId"]);
    }
    return got;
  };
  auto slice = [&](size_t from, size_t n) {
    return std::vector<std::string>(expected.begin() + from, expected.begin() + std::min(expected.size(), from + n));
  };
  EXPECT_EQ(page(""), slice(0, 4)) << "the default page is the server's setting (4 here)";
  EXPECT_EQ(page("&limit=6"), slice(0, 6));
  EXPECT_EQ(page("&limit=3&skip=2"), slice(2, 3));
  EXPECT_EQ(page("&limit=6&skip=5"), slice(5, 6));
  EXPECT_TRUE(page("&skip=7").empty());
  for (size_t i = 0; i < expected.size(); ++i) {
    const Answer rank = Client().As("GET", "/1/classes/TAScore/" + expected[i] + "/rank?by=Score");
    EXPECT_EQ(rank.body.value("rank", 0), static_cast<int>(i + 1)) << expected[i];
  }
  EXPECT_TRUE(Client().As("GET", "/1/classes/ELScore?order=-Score").body["results"].empty())
      << "classes are kept apart";
}

// The first page stays in memory through saves below it and is read again after one that reaches
// it. A name changed behind the server's back shows which: it appears only in a page read again.
TEST_P(CloudApi, TheFirstPageIsKeptThroughSavesBelowItAndReadAgainAfterOneThatReachesIt) {
  StartServer();
  // Scores 60, 50, .., 10: the page of four ends with the 30.
  std::vector<std::unique_ptr<CloudClient>> owners;
  std::vector<std::string> ids;
  for (int s = 60; s >= 10; s -= 10) {
    owners.push_back(std::make_unique<CloudClient>(Server().Port()));
    ids.push_back(owners.back()->Create("TAScore", {{"Score", s}, {"Name", "n" + std::to_string(s)}}));
  }
  auto firstName = [&] {
    const Answer a = Client().As("GET", "/1/classes/TAScore?order=-Score");
    EXPECT_EQ(a.status, 200);
    return a.body["results"].empty() ? std::string() : a.body["results"][0].value("Name", "");
  };
  auto save = [&](size_t i, int score) {
    ASSERT_EQ(owners[i]->As("PUT", "/1/classes/TAScore/" + ids[i], nlohmann::json{{"Score", score}}.dump()).status, 200);
  };
  auto rename = [&](const std::string& name) {
    Direct()->Exec("UPDATE \"cls_TAScore\" SET \"f_Name\" = ? WHERE \"objectId\" = ?", {name, ids[0]});
  };
  // A page also expires after a second: a round slower than that (a loaded machine) is tried again.
  bool checked = false;
  for (int attempt = 0; attempt < 5 && !checked; ++attempt) {
    rename("n60");
    save(4, 20 - attempt);  // 20 -> below the page whatever came before
    ASSERT_EQ(firstName(), "n60");
    const auto start = std::chrono::steady_clock::now();
    rename("behind" + std::to_string(attempt));
    save(5, 5 + attempt);  // the 10 moves within the places below the page
    save(4, 15);
    const std::string kept = firstName();
    if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(500)) continue;
    EXPECT_EQ(kept, "n60") << "saves below the page leave it as it was";
    checked = true;
  }
  ASSERT_TRUE(checked) << "no round was quick enough to tell";
  save(5, 35);  // from the sixth place to the fourth
  EXPECT_NE(firstName(), "n60") << "a save into the page reads it again";
  rename("n60");
  save(0, 60);  // the same score: the first record goes to the end of its ties, still first
  EXPECT_EQ(firstName(), "n60");
  save(0, 1);  // out of the page
  const Answer a = Client().As("GET", "/1/classes/TAScore?order=-Score");
  ASSERT_EQ(a.body["results"].size(), 4u);
  EXPECT_EQ(a.body["results"][0]["objectId"], ids[1]);
  EXPECT_EQ(Client().As("GET", "/1/classes/TAScore/" + ids[0] + "/rank?by=Score").body.value("rank", 0), 6);
}

TEST_P(CloudApi, TooManyRequestsFromOneCallerGet429AndOthersAreServed) {
  WriteClasses({{"ratePerSecond", 0.01}, {"burst", 4}});
  StartServer();
  CloudClient busy(Server().Port());
  ASSERT_FALSE(busy.Register().empty());  // one of the address's four
  int refused = 0;
  for (int i = 0; i < 6; ++i) {
    const Answer a = busy.As("GET", "/1/classes/TAScore?order=-Score");
    if (a.status == 429) {
      ++refused;
      EXPECT_EQ(a.body.value("code", 0), 120);
    }
  }
  EXPECT_GE(refused, 3);
  EXPECT_TRUE(Client().Healthy()) << "the health check is never limited";
}

// A read is tried from memory on the event loop and, when memory cannot answer it, run on a
// worker: either way it counts once, for its address and for its installation. The address's
// four: the registration, a page read from the database, the same page from memory, and a rank,
// which always asks the database; the installation's four: those three reads and one more from
// another address.
TEST_P(CloudApi, EachRequestCountsOnceAgainstTheRateWhereverItIsAnswered) {
  WriteClasses({{"ratePerSecond", 0.01}, {"burst", 4}});
  StartServer();
  const std::string token = Client().Register();
  ASSERT_FALSE(token.empty());
  CloudClient player(Server().Port(), token);
  const std::string top = "/1/classes/TAScore?order=-Score";
  EXPECT_EQ(player.As("GET", top).status, 200) << "read from the database";
  EXPECT_EQ(player.As("GET", top).status, 200) << "read from memory";
  EXPECT_EQ(player.As("GET", "/1/classes/TAScore/none/rank?by=Score").status, 404);
  const Answer over = player.As("GET", top);
  EXPECT_EQ(over.status, 429) << "the address's fifth";
  EXPECT_EQ(over.body.value("code", 0), 120);
  RawConnection elsewhere("127.0.0.2", Server().Port());
  for (int status : {200, 429}) {
    ASSERT_TRUE(elsewhere.Send(RawConnection::Get(top, token)));
    const std::optional<RawAnswer> a = elsewhere.Read(std::chrono::seconds(10));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->status, status) << (status == 429 ? "the installation's fifth" : "the installation's fourth");
  }
}

TEST_P(CloudApi, LogsOneLinePerRequestWithoutAnySecret) {
  StartServer();
  EXPECT_NE(Server().FirstLine().find("listening on http://127.0.0.1:"), std::string::npos);
  const std::string id = Client().Create("TAScore", {{"Score", 1}});
  ASSERT_FALSE(id.empty());
  Client().As("GET", "/1/classes/TAScore/" + id + "/rank?by=Score");
  Client().Call("GET", "/nothing");
  // A path that would write a line of its own into the log, and a replay's refusal quoting it.
  Client().Call("GET", "/x%0aGET%20/forged%20200%201us%0d%0a");
  Client().As("PUT", "/1/classes/TAScore/a%0aforged/replay", "");
  const std::string log = Server().Stop();
  EXPECT_EQ(log.find(Client().Token()), std::string::npos);
  EXPECT_EQ(log.find(kTestKey), std::string::npos);
  const std::regex line(R"((GET|POST|PUT) /\S* \d{3} \d+us)");
  int lines = 0;
  for (std::sregex_iterator it(log.begin(), log.end(), line), end; it != end; ++it) ++lines;
  EXPECT_EQ(lines, 6) << log;  // registration, creation, rank, the unknown route, the two forgeries
  EXPECT_EQ(log.find("\nGET /forged"), std::string::npos) << log;
  EXPECT_EQ(log.find("\nforged"), std::string::npos) << log;
  EXPECT_NE(log.find("/x\\x0aGET /forged 200 1us\\x0d\\x0a 404"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Db, CloudApi, testing::Values("sqlite", "postgresql"), BackendName);

}  // namespace
}  // namespace sky::test
