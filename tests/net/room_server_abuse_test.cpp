// The skyhop-rooms binary against one address that takes every slot, text made to forge its
// log, and limits that would leave it unusable.
#include <gtest/gtest.h>

#include <fstream>

#include "harness/temp_dir.h"
#include "room_devices.h"
#include "room_server_process.h"

namespace sky::test {
namespace {

// The text goes in as the raw body of the "rooms" object. The stream is a temporary that closes at
// the end of its statement, so the file is complete before a server reads it. A second call with
// the same directory overwrites it.
std::string SettingsFile(const TempDir& dir, const std::string& rooms) {
  const std::string path = (dir.Path() / "settings.json").string();
  std::ofstream(path) << R"({"rooms": {)" << rooms << "}}";
  return path;
}

TEST(RoomServerAbuseTest, OneAddressGetsItsCapAndAnotherAddressStillConnects) {
  TempDir dir("rooms-cap");
  // The cap is two peers for an address; figures every 0.2 s keep the wait for "refused 1" at the
  // end short.
  RoomServerProcess server({"--settings", SettingsFile(dir, R"("maxPeersPerAddress": "2")"),
                            "--figures-every", "0.2"});
  ASSERT_NE(server.Port(), 0);
  RoomDevices devices;
  devices.Ready("127.0.0.1", server.Port());
  RoomDevice& second = devices.Ready("127.0.0.1", server.Port());
  // Not Ready, which would expect this connection to succeed.
  RoomDevice& third = devices.New("127.0.0.1", server.Port());
  third.service.Connect();
  ASSERT_TRUE(devices.Until([&] { return !third.lines.empty(); }));
  EXPECT_EQ(third.lines,
            std::vector<std::string>{"disconnected: too many connections from this address"});
  // Another loopback source address, so it counts against a cap of its own.
  RoomDevice& elsewhere = devices.Ready("127.0.0.1", server.Port(), "127.0.0.2");
  EXPECT_TRUE(elsewhere.service.IsConnectedAndReady());
  // A slot given back is free for the same address again.
  second.service.Disconnect();
  // Gives the server time to see the disconnect; a connection made sooner could still find both
  // slots taken.
  devices.Settle(0.3);
  EXPECT_TRUE(devices.Ready("127.0.0.1", server.Port()).service.IsConnectedAndReady());
  EXPECT_TRUE(devices.Until([&] { return server.Said("refused 1"); }));
}

TEST(RoomServerAbuseTest, PeerTextNeitherForgesLogLinesNorComesBackWhole) {
  RoomServerProcess server;
  ASSERT_NE(server.Port(), 0);
  RoomDevices devices;
  // Written raw, the newline would start a false log line with its own time, and the escape
  // sequence would clear a terminal.
  const std::string forged = "\n2026-01-01T00:00:00Z peer 99 connected\x1b[2J";
  RoomDevice& a = devices.Ready("127.0.0.1", server.Port());
  a.service.JoinOrCreateRoom("x" + forged, {2, false, true});
  ASSERT_TRUE(devices.Until([&] { return a.service.InRoom(); }));

  // The NUL is added as a counted string because a literal would end at it.
  std::string version = "9" + forged + std::string(1, '\0') + std::string(900, 'v');
  RoomDevice& b = devices.New("127.0.0.1", server.Port(), version);
  b.service.Connect();
  ASSERT_TRUE(devices.Until([&] { return !b.lines.empty(); }));
  ASSERT_EQ(b.lines.size(), 1u);
  EXPECT_LT(b.lines[0].size(), 200u) << "the version came back whole";
  // The reason shows only part of the version but gives its full length in bytes.
  EXPECT_NE(b.lines[0].find("(cut, " + std::to_string(version.size()) + " bytes)"),
            std::string::npos)
      << b.lines[0];
  // The peer's value is escaped inside our sentence; the log leaves an escape as it is.
  EXPECT_TRUE(devices.Until([&] { return server.Said("closed: protocol version 9\\x0A"); }));
  EXPECT_TRUE(server.Said("room \"x\\x0A2026-01-01T00:00:00Z peer 99 connected\\x1B[2J\" created"));
  for (const std::string& line : server.Lines()) {
    // A line that starts with the forged time would mean the newline got through unescaped.
    EXPECT_EQ(line.rfind("2026-01-01T00:00:00Z", 0), std::string::npos) << line;
    EXPECT_EQ(line.find('\x1b'), std::string::npos) << line;
    EXPECT_EQ(line.find('\0'), std::string::npos);
    // The first newline must be the one that ends the line.
    EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
  }
}

TEST(RoomServerAbuseTest, ALimitThatWouldLeaveTheServerUnusableStopsItAtStart) {
  TempDir dir("rooms-bad");
  // In turn: not a number, far too large, less than one message a second, and infinite.
  for (const std::string bad : {R"("maxPeers": "nan")", R"("maxRooms": "1e20")",
                                 R"("maxMessagesPerSecond": "0.5")", R"("idleSeconds": "inf")"}) {
    RoomServerProcess server({"--settings", SettingsFile(dir, bad)});
    // Port 0 means the server never came to listen; it must also exit with status 1.
    EXPECT_EQ(server.Port(), 0) << bad;
    EXPECT_EQ(server.Stop(), 1) << bad;
  }
}

}  // namespace
}  // namespace sky::test
