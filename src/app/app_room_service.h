#pragma once
#include <memory>
#include <mutex>
#include <string>

#include "servers/rooms/enet_room_host.h"
#include "platform/net/room_address.h"
#include "platform/net/room_service.h"

namespace sky {

class Settings;

// The game's room service as the settings name it (rooms.address, rooms.appId, rooms.version).
// When the address is on this machine and nobody serves there yet, the game serves it itself:
// the room server runs in-process on a thread of its own, and the next window on this machine
// finds the port taken and joins it as a client.
class AppRoomService {
 public:
  explicit AppRoomService(const Settings& settings);
  ~AppRoomService();

  RoomService& Service() { return service_; }
  bool HostsServer() const { return host_ != nullptr; }

 private:
  std::unique_ptr<RoomLink> MakeLink();

  RoomAddress address_;
  RoomLimits limits_;
  std::unique_ptr<EnetRoomHost> host_;
  std::mutex hostLog_;
  RoomService service_;
};

}  // namespace sky
