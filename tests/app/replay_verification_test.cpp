// The data store's verified scores against the game's own verifier: a real server on a
// loopback port, posted runs played again by its workers.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <functional>
#include <memory>
#include <thread>

#include "platform/base/data_dir.h"
#include "../cloud/cloud_process.h"
#include "../support/case_name.h"
#include "../support/temp_dir.h"
#include "app/replay_verifier.h"
#include "app/simulator.h"
#include "platform/base/settings.h"
#include "servers/cloud/cloud_server.h"
#include "platform/replay/replay_codec.h"
#include "played_run.h"

namespace sky::test {
namespace {

using cloud::CloudConfig;

// One hit in Time Attack after a landing (score 1) and a run of Endless that lasts over ten minutes (score 0).
const Replay& ShortRun() {
  static const Replay run = PlayRun({"TimeAttack", 5, false, 0.8, Zigzag}).replay;
  return run;
}
const Replay& LongRun() {
  static const Replay run = PlayRun({"EndLess", 4, false, 0.0, StandStill}).replay;
  return run;
}

class VerifyingServer {
 public:
  explicit VerifyingServer(std::function<void(CloudConfig&)> tune = {}, cloud::ReplayJudge* judge = nullptr)
      : dir_("verify") {
    CloudConfig config = CloudConfig::Load(DataDir::Find().Classes());
    config.applicationKey = kTestKey;
    config.ratePerSecond = 0;
    if (tune) tune(config);
    service_ = std::make_unique<cloud::CloudService>(
        config, cloud::SqlStore::Open((dir_.Path() / "cloud.sqlite").string(), config));
    service_->SetLog([this](const std::string& line) {
      std::lock_guard<std::mutex> lock(logMutex_);
      log_ += line + "\n";
    });
    service_->SetJudge(judge ? judge : &verifier_);
    server_ = std::make_unique<cloud::CloudServer>(*service_, nullptr);
    port_ = server_->Bind("127.0.0.1", 0);
    server_->Start();
  }
  ~VerifyingServer() {
    server_->Stop();
    server_.reset();
    service_.reset();
  }
  int Port() const { return port_; }
  std::string Log() {
    std::lock_guard<std::mutex> lock(logMutex_);
    return log_;
  }

 private:
  TempDir dir_;
  ReplayVerifier verifier_;
  std::unique_ptr<cloud::CloudService> service_;
  std::unique_ptr<cloud::CloudServer> server_;
  int port_ = 0;
  std::mutex logMutex_;
  std::string log_;
};

// A player's own record, as the game makes it on its first menu visit.
struct Record {
  CloudClient client;
  std::string id;
  explicit Record(int port) : client(port) { id = client.Create("TAScore", {{"Score", 0}, {"Name", "名無し"}}); }
  std::string Path() const { return "/1/classes/TAScore/" + id; }
  Answer PostReplay(const std::string& bytes) {
    if (client.Token().empty()) client.Register();
    return client.Call("PUT", Path() + "/replay", bytes,
                       {{"X-Skyhop-Application-Key", kTestKey}, {"X-Skyhop-Installation-Token", client.Token()}});
  }
  // The verification's end state, once it has one (bounded wait).
  nlohmann::json Settled() {
    nlohmann::json status;
    for (int i = 0; i < 1000; ++i) {
      status = client.As("GET", Path() + "/replay").body;
      if (status.value("state", "") != "playing") break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return status;
  }
  int64_t Ranked() {
    const Answer board = client.As("GET", "/1/classes/TAScore?order=-Score");
    for (const auto& r : board.body["results"])
      if (r["objectId"] == id) return r["Score"].get<int64_t>();
    return -1;
  }
};

TEST(VerifiedScores, ATrueReplayRanksItsScoreAndAForgedScoreDoesNot) {
  VerifyingServer server;
  Record forger(server.Port());
  ASSERT_FALSE(forger.id.empty());
  // What anyone with a token can send by hand: a score without a run behind it.
  EXPECT_EQ(forger.client.As("PUT", forger.Path(), R"({"Score": 9999, "Name": "ずる"})").status, 200);
  EXPECT_EQ(forger.Ranked(), 0);
  EXPECT_EQ(forger.Settled()["state"], "waiting");
  EXPECT_NE(server.Log().find("posted Score 9999; not ranked"), std::string::npos) << server.Log();

  Record player(server.Port());
  const Replay& run = ShortRun();
  ASSERT_GT(run.score, 0);
  EXPECT_EQ(player.client.As("PUT", player.Path(), nlohmann::json{{"Score", run.score}}.dump()).status, 200);
  EXPECT_EQ(player.Ranked(), 0) << "the score waits for its replay";
  const Answer posted = player.PostReplay(ReplayCodec::Encode(run));
  EXPECT_EQ(posted.status, 202) << posted.body.dump();
  const nlohmann::json status = player.Settled();
  EXPECT_EQ(status["state"], "verified") << status.dump();
  EXPECT_EQ(player.Ranked(), run.score);
  EXPECT_EQ(player.client.As("GET", player.Path() + "/rank?by=Score").body["rank"], 1);
}

// The game's own path: a new best at the end of a run is saved, then its replay follows, and
// the server ranks it once it has played it again.
TEST(VerifiedScores, ANewBestMadeInTheGameIsVerifiedAndRanked) {
  const std::string key = Settings::Load(Settings::DefaultFile(Simulator::ProjectDir())).GetOr(Settings::kCloudApplicationKey);
  ASSERT_FALSE(key.empty());
  VerifyingServer server([&](CloudConfig& c) { c.applicationKey = key; });
  const std::string url = "http://127.0.0.1:" + std::to_string(server.Port());
  const Played run = PlayRun({"TimeAttack", 5, false, 0.8, Zigzag, 60.0, false, url, 1.0});
  ASSERT_GT(run.replay.score, 0);
  CloudClient client(server.Port());
  const httplib::Headers app{{"X-Skyhop-Application-Key", key}};
  const std::string token = client.Call("POST", "/1/installations", "{}", app).body.value("token", "");
  httplib::Headers auth = app;
  auth.emplace("X-Skyhop-Installation-Token", token);
  nlohmann::json board;
  for (int i = 0; i < 500; ++i) {
    board = client.Call("GET", "/1/classes/TAScore?order=-Score", "", auth).body;
    if (!board["results"].empty() && board["results"][0]["Score"] == run.replay.score) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(board["results"].size(), 1u) << board.dump();
  EXPECT_EQ(board["results"][0]["Score"], run.replay.score) << server.Log();
  EXPECT_NE(server.Log().find("verified Score " + std::to_string(run.replay.score)), std::string::npos) << server.Log();
}

struct Refusal {
  std::string name;
  std::function<void(CloudConfig&)> tune;
  std::function<std::string(Replay)> bytes;  // from the true short run
  int64_t posted = -1;                        // a score put on the record first, if any
  int status = 202;                           // what the post of the replay answers
  std::string says;                           // in the refusal or the verification's reason
  bool verifiedBefore = true;                 // the record holds the true run's score first
};
void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

std::string Encoded(const Replay& r) { return ReplayCodec::Encode(r); }

class RefusedReplays : public ::testing::TestWithParam<Refusal> {};

TEST_P(RefusedReplays, SayWhyAndLeaveTheRankedScoreAsItWas) {
  const Refusal& c = GetParam();
  VerifyingServer server(c.tune);
  Record record(server.Port());
  int64_t ranked = 0;
  if (c.verifiedBefore) {
    ASSERT_EQ(record.PostReplay(Encoded(ShortRun())).status, 202);
    ASSERT_EQ(record.Settled()["state"], "verified");
    ranked = ShortRun().score;
  }
  if (c.posted >= 0) {
    EXPECT_EQ(record.client.As("PUT", record.Path(), nlohmann::json{{"Score", c.posted}}.dump()).status, 200);
  }
  const Answer answer = record.PostReplay(c.bytes(ShortRun()));
  EXPECT_EQ(answer.status, c.status) << answer.body.dump();
  const std::string reason = c.status == 202 ? record.Settled().value("reason", "") : answer.body.value("error", "");
  if (c.status == 202) {
    EXPECT_EQ(record.Settled()["state"], "refused");
  }
  EXPECT_NE(reason.find(c.says), std::string::npos) << reason;
  EXPECT_EQ(record.Ranked(), ranked);
  EXPECT_NE(server.Log().find(c.says), std::string::npos) << "the reason is logged: " << server.Log();
}

INSTANTIATE_TEST_SUITE_P(
    Verification, RefusedReplays,
    ::testing::Values(
        Refusal{"ChangedScore", {}, [](Replay r) { r.score = 99; return Encoded(r); }, 99, 202, "not the posted 99"},
        Refusal{"ChangedInput", {},
                [](Replay r) {
                  // Every swipe made a tap after the fact: the climber goes straight up.
                  for (ReplayFrame& f : r.frames)
                    for (ReplayEvent& e : f.events) e.position.x = 540.0f;
                  return Encoded(r);
                },
                -1, 202, "the run"},
        Refusal{"Truncated", {}, [](Replay r) { std::string b = Encoded(r); return b.substr(0, b.size() - 7); }, -1,
                400, "the replay cannot be read"},
        Refusal{"Oversized", [](CloudConfig& c) { c.replays.maxBytes = 1024; }, Encoded, -1, 413, "over 1024 bytes",
                false},
        Refusal{"AnotherBuild", {}, [](Replay r) { r.build = "skyhop-0123456789abcdef"; return Encoded(r); }, -1, 409,
                "made by build skyhop-0123456789abcdef"},
        Refusal{"OverTheTimeLimit", [](CloudConfig& c) { c.replays.seconds = 0.001; },
                [](Replay) { Replay r = LongRun(); r.scene = "TimeAttack"; return Encoded(r); }, -1, 202, "time limit",
                false},
        Refusal{"OtherThanPosted", {}, Encoded, 5, 400, "the record was posted 5"},
        Refusal{"AnotherMode", {}, [](Replay) { return Encoded(LongRun()); }, -1, 400, "a run of EndLess cannot post to TAScore"}),
    CaseName());

// The game's verifier behind a gate that the test opens: until then every worker is busy.
class GatedJudge : public cloud::ReplayJudge {
 public:
  cloud::ReplayVerdict Judge(const Replay& replay, std::chrono::steady_clock::time_point deadline) override {
    std::unique_lock<std::mutex> lock(mutex_);
    ++waiting_;
    opened_.wait(lock, [this] { return open_; });
    lock.unlock();
    return verifier_.Judge(replay, deadline + std::chrono::minutes(1));
  }
  void Open() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    opened_.notify_all();
  }
  int Waiting() {
    std::lock_guard<std::mutex> lock(mutex_);
    return waiting_;
  }

 private:
  ReplayVerifier verifier_;
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
  int waiting_ = 0;
};

// More replays than the workers and their queue hold are turned away at once, and every other
// request is answered while the workers are busy.
TEST(VerifiedScores, AFloodIsBoundedByThePool) {
  GatedJudge judge;
  VerifyingServer server(
      [](CloudConfig& c) {
        c.replays.workers = 2;
        c.replays.queue = 3;
      },
      &judge);
  Record record(server.Port());
  const std::string bytes = Encoded(ShortRun());
  int accepted = 0, busy = 0;
  for (int i = 0; i < 20; ++i) {
    const Answer a = record.PostReplay(bytes);
    if (a.status == 202) ++accepted;
    if (a.status == 503 && a.body.value("code", 0) == cloud::codes::kVerifierBusy) ++busy;
  }
  EXPECT_EQ(accepted, 5) << "two playing and three waiting";
  EXPECT_EQ(busy, 15);
  EXPECT_EQ(judge.Waiting(), 2);
  EXPECT_EQ(record.client.As("GET", "/1/classes/TAScore?order=-Score").status, 200);
  EXPECT_EQ(record.client.As("GET", record.Path() + "/rank?by=Score").status, 200);
  EXPECT_EQ(record.client.Call("GET", "/healthz").status, 200);
  judge.Open();
  for (int i = 0; i < 1000 && record.Ranked() != ShortRun().score; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(record.Ranked(), ShortRun().score);
}

}  // namespace
}  // namespace sky::test
