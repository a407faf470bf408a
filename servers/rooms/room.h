#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "servers/rooms/room_outbox.h"
#include "protocol/room_message.h"

namespace sky {

// One room of the server: its players in order of joining, its master, and the network objects
// made in it, kept in creation order for players who join later. Objects stay when their owner
// leaves; only their owner may call on them or stream them, so a left owner's objects go quiet.
class Room {
 public:
  struct Member {
    PeerId peer = 0;
    int actor = 0;
  };
  struct Object {
    int64_t id = 0;
    std::string name;
    int owner = 0;
    float x = 0;
    float y = 0;
  };

  Room(std::string name, RoomOptions options) : name_(std::move(name)), options_(options) {}

  const std::string& Name() const { return name_; }
  const RoomOptions& Options() const { return options_; }
  void SetOpen(bool open) { options_.open = open; }
  const std::vector<Member>& Members() const { return members_; }
  int PlayerCount() const { return static_cast<int>(members_.size()); }
  bool HasFreePlace() const { return PlayerCount() < options_.maxPlayers; }
  bool CanJoin() const { return options_.open && HasFreePlace(); }
  int Master() const { return members_.empty() ? 0 : members_.front().actor; }
  std::vector<int> Actors() const;

  // The new member's actor number; the first to join is the master.
  int Add(PeerId peer);
  // Removes the actor; the master passes to the member who joined next.
  void Remove(int actor);

  const std::vector<Object>& Objects() const { return objects_; }
  const Object* FindObject(int64_t id) const;
  bool AddObject(Object object);  // false if the id is taken
  // Forgets the actor's objects and returns their ids.
  std::vector<int64_t> RemoveObjectsOf(int actor);

 private:
  std::string name_;
  RoomOptions options_;
  std::vector<Member> members_;  // the master first
  int nextActor_ = 1;
  std::vector<Object> objects_;
};

}  // namespace sky
