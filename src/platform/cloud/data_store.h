#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/cloud/cloud_object.h"
#include "platform/cloud/cloud_transport.h"
#include "platform/replay/replay.h"

namespace sky {

class Prefs;

// Why a data store call failed: the server's status and message, or status 0 when nothing
// answered.
struct CloudFailure {
  int status = 0;
  std::string message;
};

// A run the store dealt: its seed and start, the mode's best it was dealt with, and the ticket
// its replay carries.
struct RunTicket {
  std::string ticket;
  uint64_t seed = 0;
  ReplayStart start;
  int32_t bestScore = 0;
};

// The leaderboards' data store as the game sees it: save objects, query a class ordered by a
// field, ask an object's rank. The installation registers itself on its first call and keeps
// its token in the stored preferences. Main thread only; every callback arrives on the main
// thread at the start of a frame, and exactly once per call.
class DataStore {
 public:
  using SaveDone = std::function<void(const std::optional<CloudFailure>& failure, const std::string& objectId)>;
  using QueryDone = std::function<void(const std::optional<CloudFailure>& failure, std::vector<CloudObject> results)>;
  using RankDone = std::function<void(const std::optional<CloudFailure>& failure, int64_t rank)>;

  // The stored preference that holds the installation's token; never shown or logged.
  static constexpr const char* kTokenKey = "cloudInstallationToken";

  DataStore(Prefs& prefs, CloudTransport& transport, std::string applicationKey);

  // Creates the object, or updates the one its identifier names; `done` gets the identifier.
  void Save(const CloudObject& object, SaveDone done = {});
  // Sends the replay of the run that made an object's new best score; the server plays it
  // again before it ranks the score. `done` gets the failure, or nothing once it is queued.
  using ReplayDone = std::function<void(const std::optional<CloudFailure>& failure)>;
  void SendReplay(const std::string& className, const std::string& objectId, std::string replay, ReplayDone done);
  // Asks the store to deal a run of the class's board: `clock` is where the engine's clock stands
  // (the dealt start lies ahead of it), `bestScore` the mode's stored best.
  using TicketDone = std::function<void(const std::optional<CloudFailure>& failure, const RunTicket& ticket)>;
  void RequestTicket(const std::string& className, const ReplayStart& clock, int32_t bestScore, TicketDone done);
  // A new best and the replay of the dealt run that made it, in one request: the store saves it
  // to the installation's record (made with `fields` when there is none) and ranks the score once
  // it has played the run again. `done` gets the record's identifier, or the failure.
  void PostRun(const std::string& className, std::string replay,
               const std::vector<std::pair<std::string, std::string>>& fields, SaveDone done);
  // Objects of a class in descending order of `field`, the store's default page of them.
  void Query(const std::string& className, const std::string& field, QueryDone done);
  // The 1-based place of an object in the descending order of `field`.
  void Rank(const std::string& className, const std::string& objectId, const std::string& field, RankDone done);

 private:
  using Answered = std::function<void(const std::optional<CloudFailure>&, const nlohmann::json&)>;
  // Sends a call that needs the installation's token, registering first when there is none.
  void Authorised(CloudCall call, int expected, Answered then);
  void Register(std::function<void(const std::optional<CloudFailure>&)> then);
  void Send(CloudCall call, int expected, Answered then);

  Prefs& prefs_;
  CloudTransport& transport_;
  std::string applicationKey_;
  bool registering_ = false;
  std::vector<std::function<void(const std::optional<CloudFailure>&)>> waitingForToken_;
};

}  // namespace sky
