// The data store server's HTTP as clients other than the game's speak it.
#include <thread>

#include <gtest/gtest.h>

#include "backend_fixture.h"
#include "raw_connection.h"

namespace sky::test {
namespace {

using namespace std::chrono_literals;
using CloudHttp = BackendTest;

TEST_P(CloudHttp, AClientThatAsksBeforeSendingItsBodyIsToldToGoOn) {
  StartServer();
  RawConnection c("127.0.0.1", Server().Port());
  ASSERT_TRUE(c.Send("POST /1/installations HTTP/1.1\r\nHost: x\r\nX-Skyhop-Application-Key: " + std::string(kTestKey) +
                     "\r\nContent-Type: application/json\r\nContent-Length: 2\r\nExpect: 100-continue\r\n\r\n"));
  const std::optional<RawAnswer> go = c.Read(3s);
  ASSERT_TRUE(go) << "no interim answer: the client would wait before sending its body";
  EXPECT_EQ(go->status, 100);
  ASSERT_TRUE(c.Send("{}"));
  const std::optional<RawAnswer> made = c.Read(3s);
  ASSERT_TRUE(made);
  EXPECT_EQ(made->status, 201) << made->body;
}

// A worker sends its answer itself as far as the socket takes it; the loop writes the rest and
// goes on with the connection. A client with a small receive buffer that reads nothing for a
// while makes a page of about 10 MB stop part of the way.
TEST_P(CloudHttp, AnAnswerTheSocketCannotTakeAtOnceArrivesWholeAndTheConnectionGoesOn) {
  WriteClasses({{"pageSize", 1000}, {"maxLimit", 1000}});
  StartServer();
  const std::string name(10000, 'n');  // written behind the server's back: longer than a save may set
  Direct()->Exec("WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < 1000) "
                 "INSERT INTO \"cls_TAScore\" (\"rid\", \"objectId\", \"owner\", \"createdAt\", \"updatedAt\", "
                 "\"f_Score\", \"f_Name\") SELECT i, 'r' || i, 0, i, i, i, ? FROM s",
                 {name});
  const std::string token = Client().Register();
  ASSERT_FALSE(token.empty());
  RawConnection c("127.0.0.1", Server().Port(), 65536);
  const std::string top = "/1/classes/TAScore?order=-Score&limit=1000";
  for (const char* from : {"the database, sent by a worker", "memory, sent by the loop"}) {
    ASSERT_TRUE(c.Send(RawConnection::Get(top, token)));
    std::this_thread::sleep_for(300ms);  // the sender fills the socket and waits
    const std::optional<RawAnswer> page = c.Read(10s);
    ASSERT_TRUE(page) << from;
    ASSERT_EQ(page->status, 200) << from;
    const nlohmann::json body = nlohmann::json::parse(page->body, nullptr, false);
    ASSERT_TRUE(body.contains("results")) << from;
    ASSERT_EQ(body["results"].size(), 1000u) << from;
    EXPECT_EQ(body["results"][0].value("objectId", ""), "r1000") << from;
    EXPECT_EQ(body["results"][999].value("Name", ""), name) << from;
  }
  ASSERT_TRUE(c.Send(RawConnection::Get("/healthz", token)));
  const std::optional<RawAnswer> health = c.Read(10s);
  ASSERT_TRUE(health);
  EXPECT_EQ(health->body, R"({"status":"ok"})");
}

INSTANTIATE_TEST_SUITE_P(Db, CloudHttp, testing::Values("sqlite"), BackendName);

}  // namespace
}  // namespace sky::test
