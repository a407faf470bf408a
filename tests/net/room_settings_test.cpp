// The rooms section of the settings file: the address, and the server's limits over defaults.
#include <gtest/gtest.h>

#include <fstream>

#include "harness/temp_dir.h"
#include "platform/base/load_error.h"
#include "platform/base/settings.h"
#include "platform/net/room_address.h"
#include "servers/rooms/room_limits.h"

namespace sky::test {
namespace {

// Puts the JSON in settings.json inside the test's folder and loads it back. The file name is the
// same on each call and the stream truncates what it opens, so one folder serves a whole table of
// cases, each replacing the one before.
Settings Write(const TempDir& dir, const std::string& json) {
  // The stream is a temporary, destroyed at the end of this statement. That flushes and closes the
  // file before Load opens it on the next line.
  std::ofstream(dir.Path() / "settings.json") << json;
  return Settings::Load(dir.Path() / "settings.json");
}

TEST(RoomSettingsTest, TheRoomsSectionOverridesTheDefaults) {
  TempDir dir("rooms-settings");
  // Numbers are written as JSON strings here; a bare number is refused, as the next test checks.
  const Settings s = Write(
      dir, R"({"rooms": {"address": "10.0.0.2:6000", "maxRooms": "12", "idleSeconds": "2.5",
                     "sendTickMs": "0"}})");
  const RoomAddress address = RoomAddress::FromSettings(s);
  EXPECT_EQ(address.host, "10.0.0.2");
  EXPECT_EQ(address.port, 6000);
  EXPECT_FALSE(address.IsOnThisMachine());
  const RoomLimits limits = RoomLimits::FromSettings(s);
  EXPECT_EQ(limits.maxRooms, 12);
  EXPECT_DOUBLE_EQ(limits.idleSeconds, 2.5);
  // Zero is the lowest value in the range 0 to 100, so it must be kept and not taken for a missing
  // setting.
  EXPECT_EQ(limits.sendTickMs, 0);
  // This key is left out above, so the limit must equal that of a default-made RoomLimits.
  EXPECT_EQ(limits.maxPlayersPerRoom, RoomLimits{}.maxPlayersPerRoom);
  EXPECT_TRUE(RoomAddress::FromSettings(Settings{}).IsOnThisMachine());
}

TEST(RoomSettingsTest, BadValuesAreErrorsThatNameTheKey) {
  TempDir dir("rooms-settings");
  // The value is a bare 12, not "12". The throw is expected from Write itself, so loading fails
  // before RoomLimits is asked for anything.
  EXPECT_THROW(Write(dir, R"({"rooms": {"maxRooms": 12}})"), LoadError);
  struct Case {
    std::string json;
    // A fragment the error text must contain: the full key in some cases, the allowed range or the
    // kind of number in others.
    std::string message;
  };
  // Counts are whole numbers in digits within their range: no rounding, no exponent, no
  // infinity; the idle time is a finite number of seconds.
  for (const Case& c : {Case{R"({"rooms": {"maxRooms": "many"}})", "rooms.maxRooms"},
                        Case{R"({"rooms": {"maxMessageBytes": "-1"}})", "rooms.maxMessageBytes"},
                        Case{R"({"rooms": {"maxRooms": "nan"}})", "rooms.maxRooms"},
                        Case{R"({"rooms": {"maxPeers": "inf"}})", "rooms.maxPeers"},
                        Case{R"({"rooms": {"maxPeers": "1e20"}})", "rooms.maxPeers"},
                        Case{R"({"rooms": {"maxPeers": "5000"}})", "from 1 to 4095"},
                        Case{R"({"rooms": {"maxPlayersPerRoom": "0.5"}})", "whole number"},
                        Case{R"({"rooms": {"maxPeersPerAddress": "0"}})", "rooms.maxPeersPerAddress"},
                        Case{R"({"rooms": {"maxNameBytes": " 5"}})", "rooms.maxNameBytes"},
                        Case{R"({"rooms": {"maxRooms": "1e3"}})", "rooms.maxRooms"},
                        Case{R"({"rooms": {"sendTickMs": "101"}})", "from 0 to 100"},
                        Case{R"({"rooms": {"sendTickMs": "8.5"}})", "rooms.sendTickMs"},
                        Case{R"({"rooms": {"idleSeconds": "nan"}})", "rooms.idleSeconds"},
                        Case{R"({"rooms": {"idleSeconds": "inf"}})", "rooms.idleSeconds"},
                        Case{R"({"rooms": {"idleSeconds": "0"}})", "rooms.idleSeconds"}}) {
    try {
      RoomLimits::FromSettings(Write(dir, c.json));
      // Reached when a bad value was accepted. The failure does not end the test, so the remaining
      // cases still run.
      ADD_FAILURE() << c.json;
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  // In turn: no colon, no host, no port, a port above 65535, and a letter after a digit, which a
  // parser that stops at the first non-digit would read as port 5.
  for (const std::string bad : {"nocolon", ":5055", "host:", "host:70000", "host:5o"})
    EXPECT_THROW(RoomAddress::Parse(bad), std::invalid_argument) << bad;
}

}  // namespace
}  // namespace sky::test
