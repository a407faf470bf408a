// The data store server's HTTP as clients other than the game's speak it.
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

INSTANTIATE_TEST_SUITE_P(Db, CloudHttp, testing::Values("sqlite"), BackendName);

}  // namespace
}  // namespace sky::test
