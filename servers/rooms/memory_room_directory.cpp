/*
 * Gives each room name a rising creation number and indexes the waiting ones by it, so the oldest
 * is the first map entry. Callbacks run before the method returns.
 */
#include "servers/rooms/memory_room_directory.h"

namespace sky {

void MemoryRoomDirectory::FindWaiting(Done done) {
  if (waiting_.empty()) return done({});
  Answer a;
  a.found = a.here = true;
  a.name = waiting_.begin()->second;
  done(a);
}

void MemoryRoomDirectory::Claim(const std::string& name, Done done) {
  // Claiming a held name again keeps its first number and so its place in the order, although
  // next_ still moves on.
  created_.try_emplace(name, next_++);
  Answer a;
  a.found = a.here = true;
  a.name = name;
  done(a);
}

void MemoryRoomDirectory::SetWaiting(const std::string& name, bool waiting) {
  auto it = created_.find(name);
  if (it == created_.end()) return;
  if (waiting)
    waiting_[it->second] = name;
  else
    waiting_.erase(it->second);
}

void MemoryRoomDirectory::Release(const std::string& name) {
  auto it = created_.find(name);
  if (it == created_.end()) return;
  waiting_.erase(it->second);
  created_.erase(it);
}

}  // namespace sky
