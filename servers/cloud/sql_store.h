#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <vector>

#include "servers/cloud/cloud_config.h"
#include "servers/cloud/group_commit.h"
#include "servers/cloud/rank_index.h"
#include "servers/cloud/request_decoder.h"
#include "servers/cloud/sql_connection.h"
#include "servers/cloud/sqlite_connection.h"

namespace sky::cloud {

// A stored object: its identifier, times (microseconds since the epoch) and every field.
struct StoredObject {
  std::string objectId;
  int64_t createdAt = 0;
  int64_t updatedAt = 0;
  FieldValues fields;
};

// The objects of the configured classes and the installations that own them, on any SQL
// database behind SqlConnection. One table per class, one column per field, and for every
// integer field an index in the order queries and ranks read (the field descending, then the
// earlier update, then the earlier row) and a table of how many objects hold each value,
// kept in the same transaction as every save. A rank is then the sum of the counts above the
// object's value plus the objects of the same value ahead of it along the index, so its cost
// grows with the number of distinct values and of ties, not with the board. A table counts
// each class's saves; the store keeps each order in a RankIndex as of that count, made at the
// start and carried along by every save through it, and answers a rank from it whenever the
// database's count, read in the same statement as the object, is the index's own (else from
// the counts, and the index is made again at most every few seconds). Safe to call from many
// threads: each call leases a connection of its own.
//
// On a database that takes one writer at a time (SQLite), the writes that arrive while one
// commits are written together in the next transaction, one sync for all (GroupCommit); each
// call returns once the transaction holding its write has committed, and a transaction that
// fails fails every write in it. On PostgreSQL each write is a transaction of its own.
class SqlStore {
 public:
  using Opener = std::function<std::unique_ptr<SqlConnection>()>;
  enum class UpdateOutcome { Updated, NotFound, NotOwner };

  // `groupCommit`: the writes go through one transaction at a time, gathered (SQLite).
  SqlStore(const CloudConfig& config, Opener open, bool groupCommit = false);
  // A postgresql:// (or postgres://) address, else the path of a SQLite file, synced as `sync` says.
  static std::unique_ptr<SqlStore> Open(const std::string& database, const CloudConfig& config,
                                        SqliteSync sync = SqliteSync::Full);

  int64_t AddInstallation(const std::string& publicId, const std::string& tokenHash);
  std::optional<int64_t> FindInstallation(const std::string& tokenHash);

  // Fields not given take 0 or "". An installation owns one object of a class: when it has one,
  // that one is answered (`existed` set) and nothing is made or changed.
  // Saves set `firstPlace` (when given) to the first 1-based place they changed in any of the
  // class's orders: the places above it hold what they held (1 when that is not known).
  StoredObject Create(const ClassSpec& cls, int64_t owner, const std::string& objectId, const FieldValues& fields,
                      bool* existed = nullptr, int64_t* firstPlace = nullptr);
  // The installation's object of the class, if it has one.
  std::optional<std::string> OwnedObject(const ClassSpec& cls, int64_t owner);
  UpdateOutcome Update(const ClassSpec& cls, const std::string& objectId, int64_t owner,
                       const FieldValues& fields, int64_t& updatedAt, int64_t* firstPlace = nullptr);
  std::vector<StoredObject> Query(const ClassSpec& cls, const FieldSpec& order, int limit, int skip);
  // The installation that owns the object, and its integer field's value; none for an unknown object.
  std::optional<std::pair<int64_t, int64_t>> OwnerAndValue(const ClassSpec& cls, const std::string& objectId,
                                                          const FieldSpec& field);
  // The 1-based place of the object in the order of `by`; none for an unknown object.
  std::optional<int64_t> Rank(const ClassSpec& cls, const std::string& objectId, const FieldSpec& by);

  // ---- run tickets: the seed and start of a run the server dealt to an installation ----
  struct Ticket {
    std::string nonce;
    std::string className;
    int64_t owner = 0;
    int64_t seed = 0;
    std::string random;  // the random source's state, as decimal text (all 64 bits)
    int64_t time = 0, frame = 0, nextObjectId = 0;
    int64_t bestScore = 0;
    int64_t issuedAt = 0;  // microseconds since the epoch
    bool used = false;
  };
  // Keeps the ticket; an installation's oldest unused tickets of the class beyond `keep` go.
  void AddTicket(const Ticket& t, size_t keep);
  std::optional<Ticket> FindTicket(const std::string& nonce);

  // ---- runs to verify ----
  struct Job {
    int64_t id = 0;
    std::string className, objectId;
    int64_t owner = 0;
    int64_t score = 0;
    std::string replay;  // the file's bytes
  };
  enum class Enqueued { Queued, TicketUsed, QueueFull, InstallationFull };
  // Uses the ticket up and queues the run, in one transaction, unless the ticket has ranked a run
  // already or the queue (all of it, or the installation's share) is full.
  Enqueued Enqueue(const Job& job, const std::string& ticket, size_t queueLimit, size_t perInstallation);
  // Takes the oldest waiting run for `worker` (a run whose worker has held it past `staleBefore`
  // counts as waiting: its server died); none when there is nothing to play.
  std::optional<Job> Claim(const std::string& worker, int64_t staleBefore);
  // The run's end: "verified" or "refused", with the reason. Older finished runs of the record go.
  void Finish(const Job& job, const std::string& state, int64_t score, const std::string& reason);
  // Puts what `worker` still holds back in the queue (a server that stops).
  void Release(const std::string& worker);
  struct JobState {
    std::string state;  // queued, playing, verified, refused
    int64_t score = 0;
    std::string reason;
  };
  std::optional<JobState> LatestJob(const std::string& className, const std::string& objectId);
  // Runs queued or being played, on every server of the database.
  int64_t WaitingJobs();
  // How many times a run may be claimed before it counts as one that cannot be played.
  static constexpr int kMaxAttempts = 3;

  // Microseconds since the epoch, strictly increasing within this process.
  int64_t Stamp();

  static std::string TableName(const ClassSpec& cls) { return "cls_" + cls.name; }
  static std::string ColumnName(const FieldSpec& f) { return "f_" + f.name; }
  static std::string CountsName(const ClassSpec& cls, const FieldSpec& f) { return "cnt_" + cls.name + "_" + f.name; }
  // The table of how many saves each class has had.
  static constexpr const char* kSavesTable = "saves";

 private:
  class Lease;
  void CreateTables(SqlConnection& db);
  void ReconcileCounts(SqlConnection& db, const ClassSpec& cls, const FieldSpec& f);
  void Count(SqlConnection& db, const ClassSpec& cls, const FieldSpec& f, int64_t value, int delta);

  // One more save of the class in the transaction under way; the new number of saves.
  int64_t Saved(SqlConnection& db, const ClassSpec& cls);
  // An object moved in the order of `field` (or joined it, with no `before`).
  struct Moved {
    const FieldSpec* field;
    std::optional<RankIndex::Key> before;
    RankIndex::Key after;
  };
  // What a write did inside its transaction: for a save of a class, its number of saves and
  // how the class's orders moved (none for a write that ranks nothing).
  struct Written {
    const ClassSpec* cls = nullptr;
    int64_t version = 0;
    std::vector<Moved> moved;
  };
  // A write's statements, run inside a write transaction; none when it wrote nothing (its
  // statements are then undone).
  using Work = std::function<std::optional<Written>(SqlConnection&)>;
  // Runs `work` in a transaction and commits it, carrying a save into its class's indexes; the
  // first place it changed (max when it moved nothing, 1 when an index could not tell).
  int64_t Write(const Work& work);
  // One write waiting in the group commit, and what came of it.
  struct Pending {
    const Work* work;
    std::optional<Written> written;
    int64_t firstPlace = 0;
    std::exception_ptr error;  // its own failure, undone alone
  };
  // The leader's transaction: every write under a savepoint of its own, then one commit.
  void CommitGroup(const std::vector<Pending*>& group);
  // Commits and carries the save into the class's indexes, so that no rank is read from them
  // between the two (PostgreSQL, where saves commit on several connections at once).
  // Answers the first place the save changed (1 when an index could not tell).
  int64_t CommitIndexed(const std::function<void()>& commit, const ClassSpec& cls, int64_t version,
                        const std::vector<Moved>& moved);
  // Carries a committed save into its class's indexes (the rank lock held).
  int64_t Apply(const Written& w);
  void Rebuild(SqlConnection& db, const ClassSpec& cls, const FieldSpec& f);
  std::optional<int64_t> CountedRank(SqlConnection& db, const ClassSpec& cls, const std::string& objectId, const FieldSpec& by);
  static std::string IndexName(const ClassSpec& cls, const FieldSpec& f) { return cls.name + " " + f.name; }

  const CloudConfig& config_;
  Opener open_;
  std::unique_ptr<GroupCommit<Pending>> group_;  // SQLite's writes; none on PostgreSQL
  std::mutex poolMutex_;
  std::vector<std::unique_ptr<SqlConnection>> idle_;
  std::atomic<int64_t> lastStamp_{0};
  std::shared_mutex rankMutex_;
  // A group's commit is under way, and the indexes will carry it once it has landed: a rank that
  // reads a number of saves they do not carry yet waits for them (with the rank lock).
  bool landing_ = false;
  std::condition_variable_any landed_;
  std::map<std::string, RankIndex> ranks_;  // by IndexName
  std::map<std::string, std::chrono::steady_clock::time_point> rebuiltAt_;
};

}  // namespace sky::cloud
