#include "servers/rooms/room_limits.h"

#include <stdexcept>

#include "platform/base/settings.h"

namespace sky {
namespace {

template <class T>
void Read(const Settings& settings, const std::string& key, T& value) {
  const std::string* text = settings.Find("rooms." + key);
  if (!text) return;
  try {
    size_t used = 0;
    const double number = std::stod(*text, &used);
    if (used != text->size() || number <= 0) throw std::invalid_argument(key);
    value = static_cast<T>(number);
  } catch (const std::exception&) {
    throw std::invalid_argument("setting rooms." + key + ": expected a positive number");
  }
}

}  // namespace

RoomLimits RoomLimits::FromSettings(const Settings& settings) {
  RoomLimits limits;
  if (const std::string* appId = settings.Find("rooms.appId")) limits.appId = *appId;
  if (const std::string* version = settings.Find("rooms.version"))
    limits.protocolVersion = *version;
  Read(settings, "maxPeers", limits.maxPeers);
  Read(settings, "maxRooms", limits.maxRooms);
  Read(settings, "maxPlayersPerRoom", limits.maxPlayersPerRoom);
  Read(settings, "maxObjectsPerRoom", limits.maxObjectsPerRoom);
  Read(settings, "maxNameBytes", limits.maxNameBytes);
  Read(settings, "maxMessageBytes", limits.maxMessageBytes);
  Read(settings, "maxMessagesPerSecond", limits.maxMessagesPerSecond);
  Read(settings, "idleSeconds", limits.idleSeconds);
  return limits;
}

}  // namespace sky
