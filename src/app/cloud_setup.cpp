#include "app/cloud_setup.h"

#include <optional>
#include <regex>
#include <stdexcept>

#include "app/store_process.h"
#include "platform/cloud/data_store.h"
#include "platform/cloud/http_transport.h"
#include "platform/cloud/offline_transport.h"
#include "platform/scene/engine.h"

namespace sky {

namespace fs = std::filesystem;

namespace {

// How long the game waits for a store on this machine before it hosts one itself.
constexpr int kProbeMilliseconds = 300;
constexpr const char* kStoreFile = "cloud.sqlite";
constexpr const char* kStoreLog = "cloud.log";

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

CloudSetup::CloudSetup(Engine& engine, Where where, const fs::path& dataDir, std::string address,
                       const LocalStoreFactory& local)
    : engine_(engine) {
  MainThreadPoster post = [&engine](std::function<void()> work) { engine.Post(std::move(work)); };
  std::string key = engine.GetSettings().GetOr(Settings::kCloudApplicationKey);
  if (where == Where::Address && address.empty()) address = engine.GetSettings().GetOr(Settings::kCloudAddress);
  if (where == Where::InProcess) {
    if (!local) throw std::invalid_argument("this program has no data store of its own: use --cloud URL or --offline");
    local_ = local(engine, dataDir);
    key = local_->ApplicationKey();
  } else if (where == Where::Offline || key.empty()) {
    if (where != Where::Offline) engine.GetLog().Log("cloud: no application key in the settings; leaderboards are off");
  } else {
    std::function<void()> host;
    if (where == Where::Address) host = [this, dataDir, address, key] { Host(dataDir, address, key); };
    auto http = std::make_unique<HttpTransport>(address, post, std::move(host));
    http_ = http.get();
    transport_ = std::move(http);
  }
  if (!transport_ && !local_) transport_ = std::make_unique<OfflineTransport>(post);
  key_ = key;
  store_ = std::make_unique<DataStore>(engine.GetPrefs(), Transport(), key);
  engine.SetCloud(store_.get());
}

CloudSetup::~CloudSetup() {
  engine_.SetCloud(nullptr);
  transport_.reset();  // its worker stops before the store it may be talking to
  hosted_.reset();
}

CloudTransport& CloudSetup::Transport() { return local_ ? local_->Transport() : *transport_; }

// The debug log belongs to the main thread.
void CloudSetup::Log(const std::string& line) {
  Engine* engine = &engine_;
  engine_.Post([engine, line] { engine->GetLog().Log(line); });
}

void CloudSetup::Settle() {
  if (http_) http_->WaitIdle(HttpTransport::kTimeoutSeconds * 1000 + 500);
}

// A lone game on this machine gets working boards, and a second window uses the first one's.
// Runs on the transport's worker before its first call, so only a game that uses the boards
// looks for the store, and no frame waits for it. The store is a skyhop-cloud of the same
// installation, run for as long as this setup lives, so that the game itself links no database.
void CloudSetup::Host(const fs::path& dataDir, const std::string& address, const std::string& key) {
  const std::optional<HostPort> local = LoopbackHostPort(address);
  if (!local || HttpTransport::Answers(address, kProbeMilliseconds)) return;
  try {
    std::error_code ignored;
    fs::create_directories(dataDir, ignored);
    StoreProcess::Launch launch;
    launch.host = local->host;
    launch.port = local->port;
    launch.database = dataDir / kStoreFile;
    launch.log = dataDir / kStoreLog;
    launch.applicationKey = key;
    auto process = std::make_unique<StoreProcess>(launch);
    process->WaitUntilAnswering(address);
    hosted_ = std::move(process);
    hosting_ = true;
    Log("cloud: hosting the leaderboards' store at " + address);
  } catch (const std::exception& e) {
    Log(std::string("cloud: cannot host the store here: ") + e.what());
  }
}

}  // namespace sky
