#pragma once
#include <filesystem>
#include <string>

#include <sys/types.h>

namespace sky {

// A skyhop-cloud of this installation run as a child of the game, serving the leaderboards
// on this machine while the game runs: stopped (SIGTERM, then SIGKILL) when this goes, and
// by the system when the game dies first.
class StoreProcess {
 public:
  struct Launch {
    std::string host;
    int port = 0;
    std::filesystem::path database;  // its SQLite file
    std::filesystem::path log;       // where its output goes
    std::string applicationKey;      // handed over in its environment, never on its command line
  };

  // The program: $SKYHOP_CLOUD_PROGRAM, else skyhop-cloud beside the running program, else the
  // installed one in the bin/ beside the game's games/.
  static std::filesystem::path Program();

  // Starts it; throws std::runtime_error when it cannot.
  explicit StoreProcess(const Launch& launch);
  ~StoreProcess();
  StoreProcess(const StoreProcess&) = delete;
  StoreProcess& operator=(const StoreProcess&) = delete;

  // Waits until the store answers at `address` (throws std::runtime_error, naming the log,
  // when the process ends first or does not answer within a few seconds).
  void WaitUntilAnswering(const std::string& address);

 private:
  bool Exited();

  pid_t pid_ = -1;
  std::filesystem::path log_;
};

}  // namespace sky
