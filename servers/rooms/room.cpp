/*
 * Keeps a room's members and objects in two vectors in order of arrival and searches them
 * linearly, so the master needs no record of its own: it is whoever stands first.
 */
#include "servers/rooms/room.h"

#include <algorithm>

namespace sky {

std::vector<int> Room::Actors() const {
  std::vector<int> actors;
  for (const Member& m : members_) actors.push_back(m.actor);
  return actors;
}

// Numbers only grow: if actors 1 and 2 join and 2 leaves, the next is 3, so no newcomer inherits
// the objects of one who left.
int Room::Add(PeerId peer) {
  members_.push_back({peer, nextActor_});
  return nextActor_++;
}

void Room::Remove(int actor) {
  std::erase_if(members_, [&](const Member& m) { return m.actor == actor; });
}

const Room::Object* Room::FindObject(int64_t id) const {
  auto it =
      std::find_if(objects_.begin(), objects_.end(), [&](const Object& o) { return o.id == id; });
  return it == objects_.end() ? nullptr : &*it;
}

bool Room::AddObject(Object object) {
  if (FindObject(object.id)) return false;
  objects_.push_back(std::move(object));
  return true;
}

std::vector<int64_t> Room::RemoveObjectsOf(int actor) {
  std::vector<int64_t> ids;
  for (const Object& o : objects_)
    if (o.owner == actor) ids.push_back(o.id);
  std::erase_if(objects_, [&](const Object& o) { return o.owner == actor; });
  return ids;
}

}  // namespace sky
