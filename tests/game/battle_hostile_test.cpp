// A battle against a hostile client over real ENet: it opens the random room an honest device
// walks into, then makes 60 climbers and platforms at ±3e38 and streams and calls ±3e38
// places. The honest device shows none of it beyond what the game itself could make, and its
// battle runs to its result as any other.
#include <chrono>

#include "../net/room_server_process.h"
#include "battle/network_bounds.h"
#include "battle_harness.h"
#include "platform/net/enet_room_link.h"
#include "platform/ui/screen_rect.h"

namespace sky::test {
namespace {

TEST(BattleHostileTest, FarObjectsAndValuesFromTheOtherDeviceAreRefusedOrClampedAndTheBattleEnds) {
  RoomServerProcess server;
  ASSERT_NE(server.Port(), 0);
  const uint16_t port = server.Port();
  RoomService hostile([port] { return std::make_unique<EnetRoomLink>("127.0.0.1", port); }, "skyhop", "1");
  DevicePairRunner run(DevicePairRunner::Parse(
      {"--devices", "1", "--seconds", "600", "--rooms", "127.0.0.1:" + std::to_string(port)}),
      SimProgramParts());
  run.Begin();
  Engine& e = run.Device(0).GetEngine();
  const auto start = std::chrono::steady_clock::now();
  double now = 0;
  bool flooded = false;
  std::vector<std::shared_ptr<NetworkView>> views;
  float sign = 1;
  auto step = [&] {
    now += BattleHarness::kFrame;
    run.RunUntil(now);
    hostile.Service(now);
    sign = -sign;
  };
  auto until = [&](auto done, double seconds) {
    for (long i = 0; i < std::lround(seconds / BattleHarness::kFrame) && !done(); ++i) step();
    return done();
  };

  hostile.Connect();
  hostile.SetSendRate(3);  // 60 streams three times a second and its calls stay inside the server's rate
  ASSERT_TRUE(until([&] { return hostile.IsConnectedAndReady(); }, 10));
  hostile.CreateRoom("r:0", {.maxPlayers = 2, .visible = true, .open = true});
  ASSERT_TRUE(until([&] { return hostile.InRoom(); }, 10));
  e.Call("MenuButton", "SelectMulti", "");
  e.Call("OnlineController", "JoinRandomRoom", "");
  ASSERT_TRUE(until([&] { return hostile.PlayerCount() == 2; }, 10));
  constexpr float kFar = 3e38f;
  for (int i = 0; i < 60; ++i) {
    views.push_back(hostile.Instantiate(i % 2 ? "Scaffold" : "Player1", {i % 4 < 2 ? kFar : -kFar, i % 3 ? -kFar : kFar}));
    views.back()->SetStream([&] { return std::vector<float>{sign * kFar, -sign * kFar, 0.0f}; }, {});
  }
  flooded = true;
  ASSERT_TRUE(until([&] { return e.ActiveSceneName() == "Multi"; }, 15));
  const auto shown = [&](const char* name) {
    SceneObject* o = e.Find(name);
    return o && o->ActiveInHierarchy();
  };
  // Calls with far places on every climber it made, and jumps, while the battle lasts.
  // Its final place, far away, once the honest device's time is up.
  int calls = 0;
  bool finished = false;
  const bool ended = until([&] {
    if (calls++ % 60 == 0)
      for (size_t i = 0; i < 20; i += 2) {
        views[i]->RPC("Land1", {sign * kFar, -sign * kFar, 0.0f});
        views[i]->RPC("JumpRihgt1");
      }
    // The reveal pans up to it: a tap makes the pan fast.
    auto& camera = FindComp<MUCameraController>(e, "Main Camera");
    if (camera.IsSkiped() && camera.CameraSpeed() < 50.0f) {
      e.GetInput().Press(BattleHarness::kMiddle);
      step();
      e.GetInput().Release(BattleHarness::kMiddle);
    }
    SceneObject* own = e.Find("Player2");
    if (!finished && own && own->GetComponent<MUPlayerController>()->TimeIsUp()) {
      finished = true;
      for (size_t i = 0; i < views.size(); i += 2) views[i]->RPC("Finish1", {kFar, kFar});
    }
    return shown("Result Panel") && (shown("Win") || shown("Lose") || shown("Draw"));
  }, 70);
  EXPECT_TRUE(flooded);
  EXPECT_FALSE(shown("Win Message")) << "the server closed the hostile client";
  ASSERT_TRUE(ended) << "the honest battle did not end";
  EXPECT_TRUE(hostile.InRoom());
  // Judged from its final place pulled into the column.
  EXPECT_TRUE(shown("Lose"));
  EXPECT_EQ(FindComp<MUCameraController>(e, "Main Camera").Player1Pos(), NetworkBounds::kHighest + 1.0f);

  int climbers = 0;
  for (SceneObject* o : e.AllObjects()) {
    if (!o->ActiveInHierarchy() || o->GetPart<ScreenRect>() || o->IsTemplate()) continue;
    const Vector2 at = o->Position();
    EXPECT_LE(std::fabs(at.x), 50.0f) << o->Name();
    EXPECT_LE(std::fabs(at.y), NetworkBounds::kHighest + 50.0f) << o->Name();
    climbers += o->Name() == "Player1";
  }
  EXPECT_EQ(climbers, 1);  // the one it may have
  // The honest device's battle took about as long as any: nothing spun.
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 90.0);
}

}  // namespace
}  // namespace sky::test
