// Two games on one machine: the first finds nobody serving the settings' address and serves it
// itself; the second joins it as a client, and they meet.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/base/settings.h"
#include "app/app_room_service.h"
#include "servers/rooms/enet_room_host.h"

namespace sky::test {
namespace {

// Listening on port 0 lets the system pick a free port, and Port() tells which. The probe is gone
// once the function returns, so the game under test can bind that number itself.
uint16_t FreeLoopbackPort() {
  EnetRoomHost probe({});
  EXPECT_TRUE(probe.Listen("127.0.0.1", 0));
  return probe.Port();
}

TEST(AppRoomServiceTest, TheFirstGameOnThisMachineServesAndTheSecondJoinsIt) {
  Settings settings;
  settings.Set(RoomAddress::kSetting, "127.0.0.1:" + std::to_string(FreeLoopbackPort()));
  AppRoomService first(settings), second(settings);
  // The order decides the roles: the first to connect finds the address unserved, the second finds
  // the first there.
  ASSERT_TRUE(first.Service().Connect());
  ASSERT_TRUE(second.Service().Connect());
  EXPECT_TRUE(first.HostsServer());
  EXPECT_FALSE(second.HostsServer());

  const auto start = std::chrono::steady_clock::now();
  // Neither service runs by itself, so both are pumped here every 2 ms. The start time is shared,
  // so the 5 seconds cover all the waits of the test together.
  auto until = [&](auto done) {
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
      const double now =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      first.Service().Service(now);
      second.Service().Service(now);
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  };
  ASSERT_TRUE(until([&] {
    return first.Service().IsConnectedAndReady() && second.Service().IsConnectedAndReady();
  }));
  first.Service().JoinOrCreateRoom("kw", {2, false, true});
  // Waiting here means the room exists before the second game asks for it.
  ASSERT_TRUE(until([&] { return first.Service().InRoom(); }));
  second.Service().JoinOrCreateRoom("kw", {2, false, true});
  EXPECT_TRUE(until(
      [&] { return first.Service().PlayerCount() == 2 && second.Service().PlayerCount() == 2; }));
}

TEST(AppRoomServiceTest, AnAddressElsewhereIsNeverServedHere) {
  Settings settings;
  settings.Set(RoomAddress::kSetting, "192.0.2.1:5055");
  AppRoomService game(settings);
  game.Service().Connect();
  EXPECT_FALSE(game.HostsServer());
}

}  // namespace
}  // namespace sky::test
