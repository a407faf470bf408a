// What the data store server gives its operators, against the real program: the figures on
// /metrics move with traffic, /readyz says whether the database answers.
#include <gtest/gtest.h>
#include <httplib.h>

#include <regex>
#include <string>

#include "backend_fixture.h"

namespace sky::test {
namespace {

class CloudOps : public BackendTest {
 protected:
  std::string Scrape() {
    httplib::Client http("127.0.0.1", Server().Port());
    http.set_read_timeout(10, 0);
    auto r = http.Get("/metrics");
    EXPECT_TRUE(r && r->status == 200);
    if (r) EXPECT_NE(r->get_header_value("Content-Type").find("text/plain"), std::string::npos);
    return r ? r->body : "";
  }
  // The value of the series whose line starts with `series`, -1 when there is none.
  static double Figure(const std::string& text, const std::string& series) {
    const size_t at = text.find("\n" + series + " ");
    if (at == std::string::npos) return -1;
    return std::stod(text.substr(at + series.size() + 2));
  }
};

TEST_P(CloudOps, TheFiguresMoveWithTrafficAndReadinessFollowsTheDatabase) {
  StartServer();
  const std::string before = Scrape();
  EXPECT_NE(before.find("# TYPE skyhop_cloud_requests_total counter"), std::string::npos) << before;
  EXPECT_NE(before.find("# TYPE skyhop_cloud_request_seconds histogram"), std::string::npos);
  EXPECT_EQ(Figure(before, "skyhop_cloud_verification_queue"), 0);

  ASSERT_FALSE(Client().Create("TAScore", {{"Score", 7}, {"Name", "a"}}).empty());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Client().As("GET", "/1/classes/TAScore?order=-Score").status, 200);
  EXPECT_EQ(Client().Call("GET", "/1/classes/TAScore").status, 401);

  const std::string after = Scrape();
  EXPECT_EQ(Figure(after, "skyhop_cloud_requests_total{route=\"register\",status=\"201\"}"), 1) << after;
  EXPECT_EQ(Figure(after, "skyhop_cloud_requests_total{route=\"create\",status=\"201\"}"), 1);
  EXPECT_EQ(Figure(after, "skyhop_cloud_requests_total{route=\"query\",status=\"200\"}"), 3);
  EXPECT_EQ(Figure(after, "skyhop_cloud_requests_total{route=\"refused\",status=\"401\"}"), 1);
  EXPECT_EQ(Figure(after, "skyhop_cloud_request_seconds_count{route=\"query\"}"), 3);
  EXPECT_EQ(after.find("/1/classes"), std::string::npos) << "routes by kind, never by a client's path";

  httplib::Client http("127.0.0.1", Server().Port());
  EXPECT_EQ(http.Get("/healthz")->status, 200);
  auto ready = http.Get("/readyz");
  ASSERT_TRUE(ready);
  EXPECT_EQ(ready->status, 200) << ready->body;
  EXPECT_EQ(http.Post("/metrics", "", "text/plain")->status, 405);
}

INSTANTIATE_TEST_SUITE_P(Db, CloudOps, testing::Values("sqlite", "postgresql"), BackendName);

}  // namespace
}  // namespace sky::test
