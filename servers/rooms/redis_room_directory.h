#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "servers/rooms/room_directory.h"

struct redisContext;

namespace sky {

// The directory that several room servers share in Redis. Each server beats every second
// under a key that expires after three, so a server that dies drops out of every answer within
// three seconds, and the next sweep of any live server removes its rooms. Every change is one
// Lua script, so that two servers claiming one name cannot both win. Commands go out on a
// thread of this directory's own, pipelined, so the room server never waits for Redis; the
// answers run in Poll, on the room server's thread.
//
// Keys under "skyhop:rooms:": server:ID (its address, expiring), servers (every ID seen),
// name:NAME (the ID that holds it), rooms:ID (the names it holds), waiting (a sorted set of
// names by creation time).
class RedisRoomDirectory : public RoomDirectory {
 public:
  using LogFn = std::function<void(const std::string&)>;
  static constexpr double kBeatSeconds = 1.0;
  static constexpr int kExpiryMs = 3000;
  static constexpr double kSweepSeconds = 2.0;

  // Throws std::runtime_error when Redis does not answer at start.
  RedisRoomDirectory(const std::string& redisHost, uint16_t redisPort, LogFn log = {});
  // Enters this server, reached by clients at `address` ("HOST:PORT"), and starts its beat;
  // before it, this server holds nothing.
  void Register(const std::string& address);
  // Removes this server's entries, so that its rooms go from the directory at once.
  ~RedisRoomDirectory() override;

  void FindWaiting(Done done) override;
  void Claim(const std::string& name, Done done) override;
  void SetWaiting(const std::string& name, bool waiting) override;
  void Release(const std::string& name) override;
  void Poll(double now) override;

  const std::string& ServerId() const { return id_; }
  // Commands sent and answered so far (for the figures and the bench).
  uint64_t Commands() const { return commands_; }
  // Batches of commands that failed (Redis unreachable or answering with an error).
  uint64_t Errors() const { return errors_; }
  // False from a failed batch until one goes through again.
  bool Reachable() const { return !failing_; }
  // Called on the directory's own thread after each batch with its seconds and whether it went
  // through; set before the first command.
  void SetBatchObserver(std::function<void(double, bool)> observer) {
    batchObserver_ = std::move(observer);
  }

 private:
  struct Reply {
    bool ok = false;
    std::vector<std::string> items;  // an array's strings, or a string as one item
  };
  struct Job {
    std::vector<std::string> args;
    std::function<void(const Reply&)> done;  // on the room server's thread; may be empty
  };

  void Script(const char* script, std::vector<std::string> args,
              std::function<void(const Reply&)> done = {});
  void Run();
  bool Connect();
  void Beat();

  std::string host_;
  uint16_t port_;
  std::string address_;
  std::string id_;
  LogFn log_;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> queue_;
  std::vector<std::pair<std::function<void(const Reply&)>, Reply>> answers_;
  bool stopping_ = false;
  std::atomic<bool> failing_{false};  // logged once per outage
  std::atomic<uint64_t> commands_{0};
  std::atomic<uint64_t> errors_{0};
  std::function<void(double, bool)> batchObserver_;
  redisContext* context_ = nullptr;  // the worker's
  std::thread worker_;

  double nextBeat_ = 0;
  double nextSweep_ = 0;
};

}  // namespace sky
