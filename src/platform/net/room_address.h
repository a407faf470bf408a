#pragma once
#include <cstdint>
#include <string>

namespace sky {

class Settings;

// Where the room server is: "HOST:PORT", the setting rooms.address.
struct RoomAddress {
  static constexpr const char* kSetting = "rooms.address";
  static constexpr const char* kDefault = "127.0.0.1:5055";

  std::string host;
  uint16_t port = 0;

  // Throws std::invalid_argument naming what is wrong.
  static RoomAddress Parse(const std::string& text);
  static RoomAddress FromSettings(const Settings& settings);
  // A loopback address or this machine's name, where the game may host the server itself.
  bool IsOnThisMachine() const;
  std::string ToString() const { return host + ":" + std::to_string(port); }
};

}  // namespace sky
