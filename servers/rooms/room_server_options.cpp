/*
 * Turns the "rooms" settings into RoomServerOptions and refuses a value it cannot use with an
 * error naming its key. FromSettings starts from the struct's defaults and replaces those whose
 * key is present, so an absent key keeps its default. Check runs on the finished struct, after any
 * later overrides, and adds the one rule that spans several fields.
 */
#include "servers/rooms/room_server_options.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

#include "platform/base/settings.h"
#include "platform/net/room_address.h"

namespace sky {
namespace {

[[noreturn]] void Refuse(const std::string& key, const std::string& expected) {
  throw std::invalid_argument("setting rooms." + key + ": expected " + expected);
}

int ReadPort(const std::string& key, const std::string& text) {
  int number = 0;
  const char* end = text.data() + text.size();
  const auto [at, error] = std::from_chars(text.data(), end, number);
  // The number must fill the whole text: "80x", " 80" and "+80" are refused, and so is 70000. A
  // written -1 is refused too, so only an absent key leaves a port at its unset value.
  if (text.empty() || error != std::errc{} || at != end || number < 0 || number > 65535)
    Refuse(key, "a port from 0 to 65535");
  return number;
}

double ReadSeconds(const std::string& key, const std::string& text, double least, double most) {
  double number = 0;
  const char* end = text.data() + text.size();
  const auto [at, error] = std::from_chars(text.data(), end, number);
  // from_chars also accepts "nan", and both range comparisons are false for it, so only isfinite
  // keeps it out.
  if (text.empty() || error != std::errc{} || at != end || !std::isfinite(number) ||
      number < least || number > most)
    Refuse(key, "a number of seconds from " + std::to_string(static_cast<int>(least)) + " to " +
                    std::to_string(static_cast<int>(most)));
  return number;
}

void CheckAddress(const std::string& key, const std::string& text) {
  // Empty means the option is not used, so it passes. Otherwise the parsed address is thrown away,
  // as only its failure matters here.
  if (text.empty()) return;
  try {
    RoomAddress::Parse(text);
  } catch (const std::exception&) {
    Refuse(key, "HOST:PORT");
  }
}

}  // namespace

RoomServerOptions RoomServerOptions::FromSettings(const Settings& settings) {
  RoomServerOptions o;
  auto find = [&](const char* key) { return settings.Find(std::string("rooms.") + key); };
  if (const std::string* v = find("host")) o.host = *v;
  if (const std::string* v = find("port")) o.port = ReadPort("port", *v);
  if (const std::string* v = find("redis")) o.redis = *v;
  if (const std::string* v = find("advertise")) o.advertise = *v;
  if (const std::string* v = find("metricsPort")) o.metricsPort = ReadPort("metricsPort", *v);
  if (const std::string* v = find("metricsHost")) o.metricsHost = *v;
  if (const std::string* v = find("logFormat")) o.logFormat = *v;
  if (const std::string* v = find("logFile")) o.logFile = *v;
  if (const std::string* v = find("figuresEvery"))
    o.figuresEvery = ReadSeconds("figuresEvery", *v, 0.01, 86400);
  if (const std::string* v = find("stopSeconds"))
    o.stopSeconds = ReadSeconds("stopSeconds", *v, 0, 600);
  CheckAddress("redis", o.redis);
  CheckAddress("advertise", o.advertise);
  if (o.logFormat != "text" && o.logFormat != "json") Refuse("logFormat", "text or json");
  return o;
}

void RoomServerOptions::Check() const {
  CheckAddress("redis", redis);
  CheckAddress("advertise", advertise);
  // The wildcard addresses say where to listen, not where a client can connect, so other servers
  // would have nothing to redirect to. A specific host passes without advertise.
  if (!redis.empty() && advertise.empty() && (host == "0.0.0.0" || host == "::"))
    Refuse("advertise", "HOST:PORT where clients reach this server, with rooms.redis when "
                        "listening on every address");
}

}  // namespace sky
