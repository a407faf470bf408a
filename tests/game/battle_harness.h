#pragma once
// Two devices in one headless run against the in-process room server, brought from their menus
// into the battle scene by a random or a friend battle, with helpers to drive and read them.
// Device 0 searches first, so it opens the room and is its master: it plays "Player1".
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../support/scene_lookup.h"
#include "app/sim_program_parts.h"
#include "app/device_pair_runner.h"
#include "app/simulator.h"
#include "battle/mu_camera_controller.h"
#include "battle/mu_player1_controller.h"
#include "battle/mu_player2_controller.h"
#include "platform/scene/engine.h"
#include "platform/input/input.h"
#include "servers/rooms/local_room_network.h"
#include "platform/net/room_service.h"
#include "platform/ui/input_field.h"

namespace sky::test {

class BattleHarness {
 public:
  static constexpr double kFrame = 1.0 / 60.0;

  explicit BattleHarness(std::vector<std::string> extra = {}) {
    std::vector<std::string> args{"--devices", "2", "--seconds", "600"};
    args.insert(args.end(), extra.begin(), extra.end());
    run = std::make_unique<DevicePairRunner>(DevicePairRunner::Parse(args), SimProgramParts());
    run->Begin();
    For(0.5);
  }

  Engine& E(int device) { return run->Device(device).GetEngine(); }
  RoomService& Rooms(int device) { return run->Rooms(device); }
  void For(double seconds) {
    const double now = E(0).Time();
    run->RunUntil(std::round((now + seconds) / kFrame) * kFrame);
  }
  void Frame() { For(kFrame); }
  template <class F>
  bool Until(F done, double limit = 20.0) {
    for (long i = 0; i < std::lround(limit / kFrame); ++i) {
      if (done()) return true;
      Frame();
    }
    return done();
  }

  // From both menus into "Multi" (the devices then wait for each other's climber).
  void Random() {
    for (int d = 0; d < 2; ++d) {
      E(d).Call("MenuButton", "SelectMulti", "");
      E(d).Call("OnlineController", "JoinRandomRoom", "");
      ASSERT_TRUE(Until([&] { return Rooms(d).InRoom(); }));
    }
    ASSERT_TRUE(Until([&] { return InMulti(0) && InMulti(1); }));
  }
  void Friend(const std::string& keyword) {
    for (int d = 0; d < 2; ++d) {
      E(d).Call("MenuButton", "SelectMulti", "");
      E(d).Call("MenuButton", "EnableTextField", "");
      FindObj(E(d), "Keyword Field").GetPart<InputField>()->SetValue(keyword);
      E(d).Call("OnlineController", "CreateRoom", "");
      ASSERT_TRUE(Until([&] { return Rooms(d).InRoom(); }));
    }
    ASSERT_TRUE(Until([&] { return InMulti(0) && InMulti(1); }));
  }
  // Into the battle (a random one, or a friend battle on `keyword`) and on until both devices
  // have let their climbers go.
  void Released(const std::string& keyword = "") {
    if (keyword.empty()) {
      ASSERT_NO_FATAL_FAILURE(Random());
    } else {
      ASSERT_NO_FATAL_FAILURE(Friend(keyword));
    }
    ASSERT_TRUE(Until([&] { return P1(0) && P2(0) && P1(1) && P2(1) && P1(0)->IsReady() && P2(1)->IsReady(); }));
  }

  // The outcome on a device's result panel: "Win", "Lose", "Draw", or "" while there is none.
  const char* Outcome(int device) {
    if (!Active(device, "Result Panel")) return "";
    for (const char* word : {"Win", "Lose", "Draw"})
      if (Active(device, word)) return word;
    return "";
  }
  // Device 1's outcome as device 0 would say it, to compare the two.
  static std::string Mirrored(const std::string& word) {
    return word == "Win" ? "Lose" : word == "Lose" ? "Win" : word;
  }

  bool InMulti(int device) { return E(device).ActiveSceneName() == "Multi"; }
  bool Active(int device, const std::string& name) { return FindObj(E(device), name).ActiveInHierarchy(); }

  // The copies of the two climbers on a device (null before they exist there).
  MUPlayer1Controller* P1(int device) { return Climber<MUPlayer1Controller>(device, "Player1"); }
  MUPlayer2Controller* P2(int device) { return Climber<MUPlayer2Controller>(device, "Player2"); }
  MUCameraController& Camera(int device) { return FindComp<MUCameraController>(E(device), "Main Camera"); }

  // A gesture on a device: press at `from` in one frame, release at `to` in the next.
  void Swipe(int device, Vector2 from, Vector2 to) {
    E(device).GetInput().Press(from);
    Frame();
    E(device).GetInput().Release(to);
    Frame();
  }
  void Tap(int device) { Swipe(device, kMiddle, kMiddle); }

  // This device's own climber (null before it exists).
  MUPlayerController* Own(int device) {
    MUPlayerController* p1 = P1(device);
    if (p1 && p1->IsMine()) return p1;
    MUPlayerController* p2 = P2(device);
    return p2 && p2->IsMine() ? p2 : nullptr;
  }
  // A closed-loop climber's turn on `device`: if its climber stands and takes gestures, it
  // heads for the lowest platform above (a tap in its lane, a side swipe to the other), and
  // makes the gesture in this frame and the next. False when it made none.
  bool ClimbTurn(int device) {
    MUPlayerController* own = Own(device);
    if (!own || !own->IsReady() || own->IsGameOver() || !own->IsGrounded()) return false;
    const Vector2 at = own->Object().Position();
    const SceneObject* next = nullptr;
    for (const char* tag : {"Scaffold", "Score"})
      for (SceneObject* s : E(device).FindAllWithTag(tag)) {
        const float y = s->Position().y;
        if (y > at.y + 0.5f && y < at.y + 4.0f && (!next || y < next->Position().y)) next = s;
      }
    if (!next) return false;
    const float dx = next->Position().x - at.x;
    const float side = std::fabs(dx) < 0.5f ? 0.0f : (dx > 0 ? 200.0f : -200.0f);
    Swipe(device, kMiddle, {kMiddle.x + side, kMiddle.y});
    return true;
  }
  static constexpr Vector2 kMiddle{540.0f, 900.0f};

  std::unique_ptr<DevicePairRunner> run;

 private:
  template <class T>
  T* Climber(int device, const std::string& name) {
    SceneObject* o = E(device).Find(name);
    return o ? o->GetComponent<T>() : nullptr;
  }
};

}  // namespace sky::test
