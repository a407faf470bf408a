#pragma once
#include <cstddef>
#include <string>

namespace sky {

class Settings;

// What the room server allows; every value is a setting (docs/rooms.md) with this default.
// The application id and protocol version must match the client's.
struct RoomLimits {
  std::string appId = "skyhop";
  std::string protocolVersion = "1";
  int maxPeers = 4095;  // ENet serves at most 4095 peers per host
  // Connections from one address; past it a device is told why and disconnected, so that no
  // one address can take every slot.
  int maxPeersPerAddress = 64;
  int maxRooms = 4096;
  int maxPlayersPerRoom = 16;
  int maxObjectsPerRoom = 1000;
  size_t maxNameBytes = 64;  // room, object and method names; valid UTF-8
  size_t maxMessageBytes = 1024;
  int maxMessagesPerSecond = 300;  // per peer, both channels
  double idleSeconds = 30.0;       // a peer that sends nothing for this long is closed
  // When not 0, what the server sends goes out on this tick, so that ENet packs a peer's
  // messages of one tick into one datagram; each relay may wait up to a tick. 0 sends after every
  // pass, which already packs what one pass relays: two-player rooms at 60 Hz have about one
  // message per peer per tick, and held more rooms at a relay p99 under 50 ms without a tick.
  int sendTickMs = 0;

  // The defaults overlaid with the "rooms" settings. Counts must be whole numbers written in
  // digits within their range, the idle time a number of seconds within its range; anything
  // else throws std::invalid_argument naming the key and the range.
  static RoomLimits FromSettings(const Settings& settings);
};

}  // namespace sky
