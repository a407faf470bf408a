#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "servers/rooms/room_directory.h"

namespace sky {

// The directory of a server that is alone: every room is here, and every answer comes at once.
class MemoryRoomDirectory : public RoomDirectory {
 public:
  void FindWaiting(Done done) override;
  void Claim(const std::string& name, Done done) override;
  void SetWaiting(const std::string& name, bool waiting) override;
  void Release(const std::string& name) override;

 private:
  uint64_t next_ = 0;
  std::map<std::string, uint64_t> created_;  // held names and their place in creation order
  std::map<uint64_t, std::string> waiting_;  // by creation order, the oldest first
};

}  // namespace sky
