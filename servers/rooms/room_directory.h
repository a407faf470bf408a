#pragma once
#include <functional>
#include <string>

namespace sky {

// Where rooms are: which server holds each name, and the rooms that wait for players (visible,
// open, a free place) in order of creation. One server keeps it in memory; several share one in
// Redis, so that a search on any of them finds a room on any other. Answers come through
// callbacks on the logic's thread, at once (in memory) or from Poll (over the network).
class RoomDirectory {
 public:
  struct Answer {
    bool ok = true;      // false: the directory could not be asked
    bool found = false;  // a room or a holder is named below
    std::string name;
    bool here = false;    // on this server
    std::string address;  // else the holding server's "HOST:PORT", for the client
  };
  using Done = std::function<void(const Answer&)>;

  virtual ~RoomDirectory() = default;
  // The oldest waiting room of every server.
  virtual void FindWaiting(Done done) = 0;
  // Takes the name for this server unless another live server holds it; the answer names the
  // holder (`here` when it is this server, then or now).
  virtual void Claim(const std::string& name, Done done) = 0;
  // Whether a room held here waits for players.
  virtual void SetWaiting(const std::string& name, bool waiting) = 0;
  // The room held here is gone; its name is free.
  virtual void Release(const std::string& name) = 0;
  // Runs answers that have arrived and keeps this server's entries alive.
  virtual void Poll(double /*now*/) {}
};

}  // namespace sky
