#include "app/cloud_setup.h"

#include <regex>

#include "app/local_cloud_transport.h"
#include "app/replay_verifier.h"
#include "app/simulator.h"
#include "servers/cloud/cloud_server.h"
#include "platform/cloud/data_store.h"
#include "platform/cloud/http_transport.h"
#include "platform/cloud/offline_transport.h"
#include "platform/scene/engine.h"
#include "servers/cloud/secrets.h"

namespace sky {

namespace fs = std::filesystem;

namespace {

// How long the game waits for a store on this machine before it hosts one itself.
constexpr int kProbeMilliseconds = 300;
constexpr const char* kStoreFile = "cloud.sqlite";

struct HostPort {
  std::string host;
  int port = 0;
};

std::optional<HostPort> LoopbackHostPort(const std::string& address) {
  static const std::regex kAddress(R"(http://(127\.0\.0\.1|localhost|\[::1\]):(\d{1,5})/?)");
  std::smatch m;
  if (!std::regex_match(address, m, kAddress)) return std::nullopt;
  const int port = std::stoi(m[2]);
  if (port < 1 || port > 65535) return std::nullopt;
  std::string host = m[1];
  if (host == "localhost") host = "127.0.0.1";
  if (host == "[::1]") host = "::1";
  return HostPort{host, port};
}

}  // namespace

CloudSetup::CloudSetup(Engine& engine, Where where, const fs::path& dataDir, std::string address) : engine_(engine) {
  MainThreadPoster post = [&engine](std::function<void()> work) { engine.Post(std::move(work)); };
  std::string key = engine.GetSettings().GetOr(Settings::kCloudApplicationKey);
  if (where == Where::Address && address.empty()) address = engine.GetSettings().GetOr(Settings::kCloudAddress);
  if (where == Where::InProcess) {
    // Nobody else reaches this store, so any key will do when the settings name none.
    if (key.empty()) key = cloud::RandomId(24);
    StartService(dataDir, key, false);
    // The simulator's store must repeat: its identifiers follow the run's seed.
    service_->SeedIdentifiers(engine.Config().seed);
    transport_ = std::make_unique<LocalCloudTransport>(*service_, post);
  } else if (where == Where::Offline || key.empty()) {
    if (where != Where::Offline) engine.GetLog().Log("cloud: no application key in the settings; leaderboards are off");
    transport_ = std::make_unique<OfflineTransport>(post);
  } else {
    std::function<void()> host;
    if (where == Where::Address) host = [this, dataDir, address, key] { Host(dataDir, address, key); };
    auto http = std::make_unique<HttpTransport>(address, post, std::move(host));
    http_ = http.get();
    transport_ = std::move(http);
  }
  key_ = key;
  store_ = std::make_unique<DataStore>(engine.GetPrefs(), *transport_, key);
  engine.SetCloud(store_.get());
}

CloudSetup::~CloudSetup() {
  engine_.SetCloud(nullptr);
  transport_.reset();  // its worker stops before the server it may be talking to
  if (server_) server_->Stop();
}

// The debug log belongs to the main thread.
void CloudSetup::Log(const std::string& line) {
  Engine* engine = &engine_;
  engine_.Post([engine, line] { engine->GetLog().Log(line); });
}

void CloudSetup::Settle() {
  if (http_) http_->WaitIdle(HttpTransport::kTimeoutSeconds * 1000 + 500);
}

// A game that hosts the store plays the posted runs again before it ranks them, as the
// server does; the simulator's own store ranks scores as posted, so that its runs repeat
// byte for byte without waiting on workers.
void CloudSetup::StartService(const fs::path& dataDir, const std::string& key, bool verify) {
  cloud::CloudConfig config = cloud::CloudConfig::Load(cloud::CloudConfig::DefaultFile(Simulator::ProjectDir()));
  config.applicationKey = key;
  config.verifyScores = config.verifyScores && verify;
  config.ratePerSecond = 0;  // the only caller is this process
  std::error_code ignored;
  fs::create_directories(dataDir, ignored);
  auto store = cloud::SqlStore::Open((dataDir / kStoreFile).string(), config);
  service_ = std::make_unique<cloud::CloudService>(std::move(config), std::move(store));
  // The store of this process serves the project's creatives, whether the simulator made it or
  // a game hosts it on first use; a broken catalog costs the ads only, never the leaderboards.
  try {
    service_->SetAds(cloud::AdCatalog::Load(cloud::AdCatalog::DefaultFile(Simulator::ProjectDir())));
  } catch (const std::runtime_error& e) {
    Log(std::string("ads: ") + e.what());
  }
  if (!verify) return;
  verifier_ = std::make_unique<ReplayVerifier>();
  service_->SetJudge(verifier_.get());
  service_->SetLog([this](const std::string& line) { Log("cloud: " + line); });
}

// A lone game on this machine gets working boards, and a second window uses the first one's.
// Runs on the transport's worker before its first call, so only a game that uses the boards
// looks for the store, and no frame waits for it.
void CloudSetup::Host(const fs::path& dataDir, const std::string& address, const std::string& key) {
  const std::optional<HostPort> local = LoopbackHostPort(address);
  if (!local || HttpTransport::Answers(address, kProbeMilliseconds)) return;
  try {
    StartService(dataDir, key, true);
    auto server = std::make_unique<cloud::CloudServer>(*service_, nullptr);
    server->Bind(local->host, local->port);
    server->Start();
    server_ = std::move(server);
    Log("cloud: hosting the leaderboards' store at " + address);
  } catch (const std::exception& e) {
    Log(std::string("cloud: cannot host the store here: ") + e.what());
  }
}

}  // namespace sky
