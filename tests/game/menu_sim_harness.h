#pragma once
// The real "Menu" scene in a headless run, with stand-in climb and tutorial scenes beside it so
// that a pick's scene change can be seen (and followed) without running the climbs.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../support/scene_lookup.h"
#include "harness/temp_dir.h"
#include "app/sim_program_parts.h"
#include "app/simulator.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene_object.h"
#include "platform/input/input.h"
#include "platform/ui/screen_rect.h"
#include "shell/menu_button.h"
#include "shell/menu_controller.h"

namespace sky::test {

class MenuSim {
 public:
  static constexpr double kDt = 1.0 / 60.0;

  explicit MenuSim(std::vector<SimOptions::Pref> prefs = {}, Vector2 screen = {1080.0f, 1920.0f})
      : dir_("menu") {
    const std::filesystem::path& dir = dir_.Path();
    std::filesystem::copy_file(Simulator::ProjectDir() / "scenes" / "Menu.json", dir / "Menu.json");
    for (const char* stand : {"TimeAttack", "EndLess", "Tutorial"})
      std::ofstream(dir / (std::string(stand) + ".json"))
          << R"({"scene": ")" << stand << R"(", "objects": [{"name": "Arrived"}]})";
    SimOptions options;
    options.scenesDir = dir.string();
    options.dt = kDt;
    options.prefs = std::move(prefs);
    options.screen = screen;
    sim_ = std::make_unique<Simulator>(options, SimProgramParts());
    sim_->Begin();
    Frames(1);
  }

  Engine& E() { return sim_->GetEngine(); }
  Simulator& Sim() { return *sim_; }
  double Now() { return E().Time(); }

  void Frames(long long n) { sim_->RunUntil(static_cast<double>(E().FrameCount() + n) * kDt); }
  void For(double seconds) { Frames(std::llround(seconds / kDt)); }
  // Runs frames until `done` holds; false if it did not within `limit` seconds.
  template <class F>
  bool RunUntil(F done, double limit = 5.0) {
    for (long long i = 0; i < std::llround(limit / kDt); ++i) {
      if (done()) return true;
      Frames(1);
    }
    return done();
  }

  Vector2 Screen() { return E().Config().screen; }
  SceneObject& Obj(const std::string& path) { return FindObj(E(), path); }
  bool Active(const std::string& path) { return Obj(path).ActiveInHierarchy(); }
  void Call(const std::string& cls, const std::string& op) { E().Call(cls, op, ""); }

  // A tap on a control as a player makes it: press at its centre, release a frame later. It
  // fails the test when something else (a panel, another control) takes the press.
  void Click(const std::string& path) {
    SceneObject& target = Obj(path);
    ASSERT_TRUE(target.ActiveInHierarchy()) << path << " is hidden";
    const Vector2 at = ScreenRect::Resolve(target, Screen()).Centre();
    E().GetInput().Press(at);
    Frames(1);
    ASSERT_EQ(E().PressedControl(), &target) << path << " is covered";
    E().GetInput().Release(at);
    Frames(1);
  }

 private:
  TempDir dir_;  // outlives the run over its scenes
  std::unique_ptr<Simulator> sim_;
};

using MenuTest = ::testing::Test;

inline SimOptions::Pref BoolPref(const std::string& key, bool value) {
  return {key, "bool", value ? "true" : "false"};
}

}  // namespace sky::test
