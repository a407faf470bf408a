// The data store's verified scores end to end: the real skyhop-cloud on a loopback port deals
// runs, the game's code plays them, and the server plays the posted runs again before it ranks
// them. Forgeries of every part of a run are refused; true runs rank, across restarts and floods.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

#include "harness/cloud_process.h"
#include "protocol/cloud_api.h"
#include "../support/case_name.h"
#include "harness/temp_dir.h"
#include "app/sim_program_parts.h"
#include "app/simulator.h"
#include "platform/base/data_dir.h"
#include "platform/base/settings.h"
#include "platform/cloud/data_store.h"
#include "platform/replay/replay_codec.h"
#include "servers/cloud/api_error.h"
#include "servers/cloud/cloud_config.h"
#include "servers/cloud/sqlite_connection.h"
#include "played_run.h"

namespace sky::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The real server with the project's classes, `replays` changing its verification settings.
class VerifyingServer {
 public:
  explicit VerifyingServer(nlohmann::json replays = nlohmann::json::object(), std::string key = kTestKey)
      : key_(std::move(key)) {
    std::ifstream in(DataDir::Find().Classes());
    nlohmann::json classes = nlohmann::json::parse(in);
    // The simulator plays runs far faster than they last: a run may outlast its ticket's age by
    // two minutes here, not by the few seconds a player's clock allows.
    classes["replays"]["ticketSlackSeconds"] = 120;
    classes["replays"].update(replays);
    std::ofstream(dir_.Path() / "classes.json") << classes.dump();
    Start();
  }
  void Start() { process_ = Another(); }
  // One more server on the same database and settings.
  std::unique_ptr<CloudProcess> Another() {
    auto p = std::make_unique<CloudProcess>();
    p->Start({"--db", Database(), "--classes", (dir_.Path() / "classes.json").string(), "--settings",
              (dir_.Path() / "none.json").string(), "--rate", "0", "--app-key", key_});
    return p;
  }
  std::string Stop() { return process_->Stop(); }
  void Kill() { process_->Kill(); }
  int Port() const { return process_->Port(); }
  std::string Log() { return process_->Log(); }
  std::string Database() const { return (dir_.Path() / "cloud.sqlite").string(); }

 private:
  TempDir dir_{"verify"};
  std::string key_;
  std::unique_ptr<CloudProcess> process_;
};

Engine::DealtRun DealtFrom(const nlohmann::json& t, const std::string& scene) {
  const nlohmann::json& s = t.at("start");
  return {scene, t.at("ticket").get<std::string>(), t.at("seed").get<uint64_t>(),
          ReplayStart{s.at("time").get<double>(), s.at("frame").get<int64_t>(), s.at("physicsDebt").get<double>(),
                      s.at("random").get<uint64_t>(), s.at("nextObjectId").get<int32_t>()}};
}

// One hit in Time Attack (score 2), played as the server dealt it.
Replay PlayDealt(const nlohmann::json& ticket) {
  RunPlan plan{"TimeAttack", 1, false, 0.8, Zigzag};
  plan.deal = DealtFrom(ticket, "TimeAttack");
  return PlayRun(plan).replay;
}

// A dealt run that scores: the seed is the server's, and the plan's swipes score with about one
// deal in four (35 of 142 counted), so deals are tried until one does, at most 48 (all missing:
// about one in a million; 12 missed once in 30 or so).
Replay PlayScoring(const std::function<nlohmann::json()>& deal) {
  Replay run;
  for (int i = 0; i < 48 && run.score <= 0; ++i) run = PlayDealt(deal());
  return run;
}

std::string Encoded(const Replay& r) { return ReplayCodec::Encode(r); }

// A player's own record, as the game makes it on its first menu visit, and its runs.
struct Record {
  std::unique_ptr<CloudClient> client;
  std::string id;
  explicit Record(int port) : client(std::make_unique<CloudClient>(port)) {
    id = client->Create("TAScore", {{"Score", 0}, {"Name", "名無し"}});
  }
  // The same installation through a server started again (on another port).
  void Reconnect(int port) { client = std::make_unique<CloudClient>(port, client->Token()); }
  std::string Path() const { return "/1/classes/TAScore/" + id; }
  nlohmann::json Ticket(int bestScore = 0) {
    const Answer a = client->As("POST", "/1/classes/TAScore/tickets", nlohmann::json{{"bestScore", bestScore}}.dump());
    EXPECT_EQ(a.status, 201) << a.body.dump();
    return a.body;
  }
  Replay Play() { return PlayScoring([this] { return Ticket(); }); }
  Answer Post(const std::string& target, const std::string& method, const std::string& bytes) {
    if (client->Token().empty()) client->Register();
    return client->Call(method, target, bytes,
                       {{cloud_api::kApplicationKeyHeader, kTestKey}, {cloud_api::kInstallationTokenHeader, client->Token()}});
  }
  // The save and its replay in one request; and the replay alone, for the record (older games).
  Answer PostRun(const std::string& bytes) { return Post("/1/classes/TAScore/runs", "POST", bytes); }
  Answer PostReplay(const std::string& bytes) { return Post(Path() + "/replay", "PUT", bytes); }
  // The verification's end state, once it has one (bounded wait).
  nlohmann::json Settled(std::chrono::seconds within = 30s) {
    nlohmann::json status;
    for (const auto end = std::chrono::steady_clock::now() + within; std::chrono::steady_clock::now() < end;) {
      status = client->As("GET", Path() + "/replay").body;
      if (status.value("state", "") != "playing") break;
      std::this_thread::sleep_for(20ms);
    }
    return status;
  }
  int64_t Ranked() {
    const Answer board = client->As("GET", "/1/classes/TAScore?order=-Score");
    for (const auto& r : board.body["results"])
      if (r["objectId"] == id) return r["Score"].get<int64_t>();
    return -1;
  }
};

TEST(VerifiedScores, ADealtRunRanksWhetherPostedWithItsSaveOrAfterItAndAScoreAloneDoesNot) {
  VerifyingServer server;
  Record forger(server.Port());
  ASSERT_FALSE(forger.id.empty());
  // What anyone with a token can send by hand: a score without a run behind it.
  EXPECT_EQ(forger.client->As("PUT", forger.Path(), R"({"Score": 9999, "Name": "ずる"})").status, 200);
  EXPECT_EQ(forger.Ranked(), 0);
  EXPECT_EQ(forger.Settled()["state"], "waiting");

  Record player(server.Port());
  const Replay run = player.Play();
  ASSERT_GT(run.score, 0);
  ASSERT_FALSE(run.ticket.empty());
  const Answer posted = player.PostRun(Encoded(run));
  EXPECT_EQ(posted.status, 202) << posted.body.dump();
  EXPECT_EQ(posted.body.value("objectId", ""), player.id) << "the installation's one record";
  EXPECT_EQ(player.Settled()["state"], "verified") << player.Settled().dump();
  EXPECT_EQ(player.Ranked(), run.score);
  EXPECT_EQ(player.client->As("GET", player.Path() + "/rank?by=Score").body["rank"], 1);

  // The older form: the save first, then the replay for the record.
  Record older(server.Port());
  const Replay second = older.Play();
  EXPECT_EQ(older.client->As("PUT", older.Path(), nlohmann::json{{"Score", second.score}}.dump()).status, 200);
  EXPECT_EQ(older.PostReplay(Encoded(second)).status, 202);
  EXPECT_EQ(older.Settled()["state"], "verified") << older.Settled().dump();
  EXPECT_EQ(older.Ranked(), second.score);
  const std::string log = server.Stop();
  EXPECT_NE(log.find("posted Score 9999; not ranked"), std::string::npos) << log;
  EXPECT_NE(log.find("verified Score " + std::to_string(run.score)), std::string::npos) << log;
}

// The game's own path: the menu asks for a ticket, the climb starts as dealt, and the new best
// goes with its replay; the board then has one record, ranked.
TEST(VerifiedScores, ANewBestMadeInTheGameIsDealtVerifiedAndRanked) {
  const std::string key = Settings::Load(Settings::DefaultFile(Simulator::ProjectDir())).GetOr(Settings::kCloudApplicationKey);
  ASSERT_FALSE(key.empty());
  // The seed is the server's, and the plan's swipes score with about one deal in four, so
  // installations play until one does, at most 32 (each on a fresh server, so the board holds
  // one record; 8 missed about once in 40 runs).
  std::unique_ptr<VerifyingServer> held;
  Played run;
  for (int i = 0; i < 32 && run.replay.score <= 0; ++i) {
    held = std::make_unique<VerifyingServer>(nlohmann::json::object(), key);
    const std::string url = "http://127.0.0.1:" + std::to_string(held->Port());
    run = PlayRun(RunPlan{"TimeAttack", 1, false, 0.8, Zigzag, 60.0, true, url, 1.0});
  }
  VerifyingServer& server = *held;
  ASSERT_GT(run.replay.score, 0);
  EXPECT_FALSE(run.replay.ticket.empty()) << "the menu fetched a ticket for the climb";
  CloudClient client(server.Port());
  const httplib::Headers app{{cloud_api::kApplicationKeyHeader, key}};
  const std::string token = client.Call("POST", "/1/installations", "{}", app).body.value("token", "");
  httplib::Headers auth = app;
  auth.emplace(cloud_api::kInstallationTokenHeader, token);
  nlohmann::json board;
  for (const auto end = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < end;) {
    board = client.Call("GET", "/1/classes/TAScore?order=-Score", "", auth).body;
    if (!board["results"].empty() && board["results"][0]["Score"] == run.replay.score) break;
    std::this_thread::sleep_for(20ms);
  }
  ASSERT_EQ(board["results"].size(), 1u) << board.dump();
  EXPECT_EQ(board["results"][0]["Score"], run.replay.score) << server.Log();
}

struct Forgery {
  std::string name;
  std::function<void(Replay&)> change;  // of a true dealt run
  int status;
  int code;
  std::string says;
};
void PrintTo(const Forgery& f, std::ostream* os) { *os << f.name; }

class Forgeries : public ::testing::TestWithParam<Forgery> {};

// Each forgery is posted for a record that holds a verified score: it is refused with its
// reason, and the record keeps its score.
TEST_P(Forgeries, AreRefusedAndLeaveTheRankedScore) {
  const Forgery& f = GetParam();
  VerifyingServer server;
  Record record(server.Port());
  const Replay first = record.Play();
  const Answer firstPost = record.PostRun(Encoded(first));
  ASSERT_EQ(firstPost.status, 202) << firstPost.body.dump();
  ASSERT_EQ(record.Settled()["state"], "verified");
  Replay forged = record.Play();
  f.change(forged);
  const Answer answer = record.PostRun(Encoded(forged));
  EXPECT_EQ(answer.status, f.status) << answer.body.dump();
  std::string reason = answer.body.value("error", "");
  if (f.status == 202) {
    const nlohmann::json settled = record.Settled();
    EXPECT_EQ(settled["state"], "refused") << settled.dump();
    reason = settled.value("reason", "");
  } else {
    EXPECT_EQ(answer.body.value("code", 0), f.code);
  }
  EXPECT_NE(reason.find(f.says), std::string::npos) << reason;
  EXPECT_EQ(record.Ranked(), first.score);
  const std::string log = server.Stop();
  EXPECT_NE(log.find(f.says), std::string::npos) << "the reason is logged: " << log;
}

namespace c = cloud::codes;
INSTANTIATE_TEST_SUITE_P(
    Verification, Forgeries,
    ::testing::Values(
        Forgery{"ChangedScore", [](Replay& r) { r.score = 99; }, 202, 0, "not the posted 99"},
        Forgery{"ChangedInput",
                [](Replay& r) {
                  // Every swipe made a tap after the fact: the climber goes straight up.
                  for (ReplayFrame& f : r.frames)
                    for (ReplayEvent& e : f.events) e.position.x = 540.0f;
                },
                202, 0, "the run"},
        Forgery{"NoTicket", [](Replay& r) { r.ticket.clear(); }, 400, c::kNotDealt, "carries no ticket"},
        Forgery{"UnknownTicket", [](Replay& r) { r.ticket = "made-up"; }, 400, c::kNotDealt, "not dealt to this installation"},
        Forgery{"ChangedSeed", [](Replay& r) { r.seed += 1; }, 400, c::kNotDealt, "seed is not the one dealt"},
        Forgery{"ChangedStartFrame", [](Replay& r) { r.start.frame += 1; }, 400, c::kNotDealt, "start frame is not the one dealt"},
        Forgery{"ChangedStartTime", [](Replay& r) { r.start.time += 0.5; }, 400, c::kNotDealt, "start time is not the one dealt"},
        Forgery{"ChangedObjectId", [](Replay& r) { r.start.nextObjectId += 1; }, 400, c::kNotDealt, "start object id is not the one dealt"},
        Forgery{"ChangedPhysicsDebt", [](Replay& r) { r.start.physicsDebt = 0.01; }, 400, c::kNotDealt, "physics debt is not the one dealt"},
        Forgery{"ChangedRandomState", [](Replay& r) { r.start.random ^= 0x5555; }, 400, c::kNotDealt, "random state is not the one dealt"},
        Forgery{"ChangedBestScore", [](Replay& r) { r.bestScore = 50; }, 400, c::kNotDealt, "bestScore is not the one dealt"},
        Forgery{"LongerThanItsTicket", [](Replay& r) { for (ReplayFrame& f : r.frames) f.dt = 1.0f; }, 400, c::kBadReplay,
                "longer than its ticket has existed"},
        Forgery{"MoreFramesThanADisplayShows",
                [](Replay& r) { r.frames.insert(r.frames.end(), 20000, ReplayFrame{0.0f, {}}); }, 400, c::kBadReplay,
                "more frames a second"},
        Forgery{"MoreEventsThanAPointerMakes",
                [](Replay& r) { r.frames[10].events.assign(40, ReplayEvent{ReplayEvent::Kind::Move, {500, 500}}); }, 400,
                c::kBadReplay, "more events in a frame"},
        Forgery{"AnotherBuild", [](Replay& r) { r.build = "skyhop-0123456789abcdef"; }, 409, c::kOtherBuild,
                "made by build skyhop-0123456789abcdef"},
        Forgery{"AnotherMode", [](Replay& r) { r.scene = "EndLess"; }, 400, c::kBadReplay,
                "a run of EndLess cannot post to TAScore"}),
    CaseName());

// A ticket is the installation's and ranks one run: another installation's replay, sent byte
// for byte, and the same replay sent again are refused; a truncated file cannot be read.
TEST(VerifiedScores, ARunRanksOnceAndOnlyForTheInstallationItWasDealtTo) {
  VerifyingServer server;
  Record player(server.Port()), copier(server.Port());
  const std::string bytes = Encoded(player.Play());
  const Answer copied = copier.PostRun(bytes);
  EXPECT_EQ(copied.status, 400) << copied.body.dump();
  EXPECT_EQ(copied.body.value("code", 0), cloud::codes::kNotDealt);
  EXPECT_EQ(copier.Ranked(), 0);
  ASSERT_EQ(player.PostRun(bytes).status, 202);
  EXPECT_EQ(player.Settled()["state"], "verified");
  const Answer again = player.PostRun(bytes);
  EXPECT_EQ(again.status, 409) << again.body.dump();
  EXPECT_EQ(again.body.value("code", 0), cloud::codes::kTicketUsed);
  const Answer cut = player.PostRun(bytes.substr(0, bytes.size() - 7));
  EXPECT_EQ(cut.status, 400);
  EXPECT_NE(cut.body.value("error", "").find("the replay cannot be read"), std::string::npos);
  // A ticket of the other board does not deal this one.
  const Answer el = player.client->As("POST", "/1/classes/ELScore/tickets", "{}");
  ASSERT_EQ(el.status, 201);
  Replay wrongBoard = PlayDealt(el.body);
  EXPECT_EQ(player.PostRun(Encoded(wrongBoard)).body.value("code", 0), cloud::codes::kNotDealt);
}

// Installations that flood the queue with runs as costly as the limits let them be (padded with
// frames, allowed here far beyond a display's rate) get their share of the queue and no more,
// each run played for at most what its length allows; every honest best posted beside the flood
// ranks within a minute.
TEST(VerifiedScores, AFloodOfCostlyRunsLeavesEveryHonestBestRanked) {
  VerifyingServer server(nlohmann::json{{"workers", 2}, {"queue", 64}, {"perInstallation", 2}, {"maxFramesPerSecond", 1e6}});
  constexpr int kFlooders = 4, kHonest = 3, kPosts = 8;
  std::vector<std::unique_ptr<Record>> flooders, honest;
  std::vector<Replay> honestRuns;
  for (int i = 0; i < kHonest; ++i) {
    honest.push_back(std::make_unique<Record>(server.Port()));
    honestRuns.push_back(honest.back()->Play());
  }
  const Replay base = Record(server.Port()).Play();
  for (int f = 0; f < kFlooders; ++f) flooders.push_back(std::make_unique<Record>(server.Port()));
  std::atomic<int> accepted{0}, busy{0};
  std::vector<std::thread> flood;
  for (int f = 0; f < kFlooders; ++f)
    flood.emplace_back([&, f] {
      for (int p = 0; p < kPosts; ++p) {
        const Engine::DealtRun deal = DealtFrom(flooders[f]->Ticket(), "TimeAttack");
        Replay r = base;
        r.ticket = deal.ticket;
        r.seed = deal.seed;
        r.start = deal.start;
        r.frames.insert(r.frames.begin(), 400000, ReplayFrame{0.0f, {}});
        const Answer a = flooders[f]->PostRun(Encoded(r));
        if (a.status == 202) ++accepted;
        if (a.status == 503 && a.body.value("code", 0) == cloud::codes::kVerifierBusy) ++busy;
      }
    });
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kHonest; ++i) EXPECT_EQ(honest[i]->PostRun(Encoded(honestRuns[i])).status, 202);
  for (std::thread& t : flood) t.join();
  EXPECT_GT(busy.load(), 0) << "beyond its share an installation is told to post later";
  EXPECT_GE(accepted.load(), kFlooders) << "each flooder gets its share";
  for (int i = 0; i < kHonest; ++i) {
    EXPECT_EQ(honest[i]->Settled(60s)["state"], "verified");
    EXPECT_EQ(honest[i]->Ranked(), honestRuns[i].score);
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, 60s);
}

// Runs waiting or playing when the server stops (SIGTERM), dies (SIGKILL) or is held by a server
// that died are kept in the database and played by the next server: every best ends ranked.
TEST(VerifiedScores, RunsToVerifySurviveARestartAndAKill) {
  VerifyingServer server(nlohmann::json{{"seconds", 2}, {"workers", 1}});
  std::vector<std::unique_ptr<Record>> players;
  std::vector<Replay> runs;
  for (int i = 0; i < 6; ++i) {
    players.push_back(std::make_unique<Record>(server.Port()));
    runs.push_back(players.back()->Play());
  }
  auto post = [&](int from, int to) {
    for (int i = from; i < to; ++i) EXPECT_EQ(players[i]->PostRun(Encoded(runs[i])).status, 202);
  };
  post(0, 3);
  server.Stop();
  server.Start();
  for (auto& p : players) p->Reconnect(server.Port());
  post(3, 6);
  server.Kill();
  {
    // A run a dead server was playing: held, as of now, by a worker that will never finish it.
    cloud::SqliteConnection db(server.Database());
    db.Exec("UPDATE \"replay_jobs\" SET \"state\" = 'playing', \"worker\" = 'gone', \"attempts\" = 1, \"claimedAt\" = ?"
            " WHERE \"objectId\" = ?",
            {std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch()).count(),
             players[5]->id});
  }
  server.Start();
  CloudClient reader(server.Port());
  for (const auto end = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < end;) {
    const Answer board = reader.As("GET", "/1/classes/TAScore?order=-Score");
    int ranked = 0;
    for (const auto& r : board.body["results"])
      for (int i = 0; i < 6; ++i)
        if (r["objectId"] == players[i]->id && r["Score"] == runs[i].score) ++ranked;
    if (ranked == 6) break;
    std::this_thread::sleep_for(100ms);
  }
  const Answer board = reader.As("GET", "/1/classes/TAScore?order=-Score");
  for (int i = 0; i < 6; ++i) {
    bool found = false;
    for (const auto& r : board.body["results"])
      if (r["objectId"] == players[i]->id) found = r["Score"] == runs[i].score;
    EXPECT_TRUE(found) << "record " << i << " is not ranked: " << board.body.dump() << server.Log();
  }
}

// A dealt run the store could not take (busy, or out of reach) is kept on the device and posted
// again at the next menu visit; the best then ranks.
TEST(VerifiedScores, ARunTheStoreCouldNotTakeIsPostedAgainAtTheNextMenu) {
  const std::string key = Settings::Load(Settings::DefaultFile(Simulator::ProjectDir())).GetOr(Settings::kCloudApplicationKey);
  VerifyingServer server(nlohmann::json::object(), key);
  TempDir data("pending");
  SimOptions o;
  o.scene = "Menu";
  o.dataDir = data.Path().string();
  o.cloudUrl = "http://127.0.0.1:" + std::to_string(server.Port());
  o.prefs = {{"tutorial", "bool", "true"}, {"ruleTA", "bool", "true"}, {"ruleEL", "bool", "true"}};
  std::string token;
  {
    // The first visit: the installation registers and makes its records.
    Simulator sim(o, SimProgramParts());
    sim.Begin();
    sim.RunUntil(1.0);
    token = sim.GetEngine().GetPrefs().GetString(DataStore::kTokenKey, "");
  }
  ASSERT_FALSE(token.empty());
  CloudClient client(server.Port(), token);
  const httplib::Headers auth{{cloud_api::kApplicationKeyHeader, key}, {cloud_api::kInstallationTokenHeader, token}};
  const Replay run = PlayScoring([&] {
    const Answer ticket = client.Call("POST", "/1/classes/TAScore/tickets", R"({"bestScore": 0})", auth);
    EXPECT_EQ(ticket.status, 201) << ticket.body.dump();
    return ticket.body;
  });
  ASSERT_GT(run.score, 0);
  // What the game keeps when its post is turned away for load.
  const fs::path pending = data.Path() / "replays" / "pending-TAScore.replay";
  fs::create_directories(pending.parent_path());
  std::ofstream(pending, std::ios::binary) << Encoded(run);
  {
    Simulator sim(o, SimProgramParts());
    sim.Begin();
    sim.RunUntil(1.0);
  }
  EXPECT_FALSE(fs::exists(pending)) << "posted and taken";
  nlohmann::json board;
  for (const auto end = std::chrono::steady_clock::now() + 30s; std::chrono::steady_clock::now() < end;) {
    board = client.Call("GET", "/1/classes/TAScore?order=-Score", "", auth).body;
    if (!board["results"].empty() && board["results"][0]["Score"] == run.score) break;
    std::this_thread::sleep_for(20ms);
  }
  ASSERT_EQ(board["results"].size(), 1u) << board.dump();
  EXPECT_EQ(board["results"][0]["Score"], run.score) << server.Log();
}

// Servers on one database share the queue: the runs posted through a server that is killed at
// once are played by the other.
TEST(VerifiedScores, ServersOnOneDatabaseShareTheRuns) {
  VerifyingServer first(nlohmann::json{{"seconds", 2}, {"workers", 1}});
  std::unique_ptr<CloudProcess> second = first.Another();
  std::vector<std::unique_ptr<Record>> players;
  std::vector<Replay> runs;
  for (int i = 0; i < 6; ++i) {
    players.push_back(std::make_unique<Record>(first.Port()));
    runs.push_back(players.back()->Play());
  }
  for (int i = 0; i < 6; ++i) EXPECT_EQ(players[i]->PostRun(Encoded(runs[i])).status, 202);
  first.Kill();
  for (auto& p : players) p->Reconnect(second->Port());
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(players[i]->Settled(60s)["state"], "verified") << i;
    EXPECT_EQ(players[i]->Ranked(), runs[i].score) << i;
  }
}

}  // namespace
}  // namespace sky::test
