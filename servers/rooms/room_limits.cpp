/*
 * Overlays the default limits with the values found under "rooms.", parsing each number strictly
 * and throwing at the first bad one, so the caller gets either a complete set of checked limits or
 * an exception. An absent key leaves its default untouched.
 */
#include "servers/rooms/room_limits.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

#include "platform/base/settings.h"

namespace sky {
namespace {

[[noreturn]] void Refuse(const std::string& key, const std::string& expected) {
  throw std::invalid_argument("setting rooms." + key + ": expected " + expected);
}

// A count: decimal digits only, so "0.5", "1e20", "nan" and "inf" are refused, not rounded.
template <class T>
void ReadCount(const Settings& settings, const std::string& key, T& value, long long least,
               long long most) {
  const std::string* text = settings.Find("rooms." + key);
  if (!text) return;
  const std::string expected =
      "a whole number from " + std::to_string(least) + " to " + std::to_string(most);
  // Parsed as long long whatever T is, so that the range is checked before the cast narrows the
  // value.
  long long number = 0;
  const char* end = text->data() + text->size();
  const auto [at, error] = std::from_chars(text->data(), end, number);
  // from_chars stops at the first character it cannot use, so `at != end` refuses "12x". The minus
  // has its own test because "-0" would parse to 0 and pass where the least is 0.
  if (text->empty() || (*text)[0] == '-' || error != std::errc{} || at != end || number < least ||
      number > most)
    Refuse(key, expected);
  value = static_cast<T>(number);
}

// The range in the message is written out, so it has to change together with the bounds
// FromSettings passes.
void ReadSeconds(const Settings& settings, const std::string& key, double& value, double least,
                 double most) {
  const std::string* text = settings.Find("rooms." + key);
  if (!text) return;
  double number = 0;
  const char* end = text->data() + text->size();
  const auto [at, error] = std::from_chars(text->data(), end, number);
  // from_chars accepts "inf" and "nan", and nan would pass both range tests, since every
  // comparison with it is false.
  if (error != std::errc{} || at != end || !std::isfinite(number) || number < least ||
      number > most)
    Refuse(key, "a number of seconds from 1 to 86400");
  value = number;
}

}  // namespace

RoomLimits RoomLimits::FromSettings(const Settings& settings) {
  RoomLimits limits;
  if (const std::string* appId = settings.Find("rooms.appId")) limits.appId = *appId;
  if (const std::string* version = settings.Find("rooms.version"))
    limits.protocolVersion = *version;
  ReadCount(settings, "maxPeers", limits.maxPeers, 1, 4095);
  ReadCount(settings, "maxPeersPerAddress", limits.maxPeersPerAddress, 1, 4095);
  ReadCount(settings, "maxRooms", limits.maxRooms, 1, 1000000);
  ReadCount(settings, "maxPlayersPerRoom", limits.maxPlayersPerRoom, 1, 256);
  ReadCount(settings, "maxObjectsPerRoom", limits.maxObjectsPerRoom, 1, 100000);
  ReadCount(settings, "maxNameBytes", limits.maxNameBytes, 1, 1024);
  ReadCount(settings, "maxMessageBytes", limits.maxMessageBytes, 64, 65536);
  ReadCount(settings, "maxMessagesPerSecond", limits.maxMessagesPerSecond, 1, 100000);
  ReadCount(settings, "sendTickMs", limits.sendTickMs, 0, 100);
  ReadSeconds(settings, "idleSeconds", limits.idleSeconds, 1, 86400);
  return limits;
}

}  // namespace sky
