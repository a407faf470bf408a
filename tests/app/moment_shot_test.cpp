// Pictures taken when their moments come: the frame at whose end a moment's test first holds,
// the same picture a --shot at that frame's time makes; moments that never come are listed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <iterator>

#include "app/moment_shot.h"
#include "app/sim_program_parts.h"
#include "app/simulator.h"
#include "platform/base/file_text.h"
#include "platform/scene/engine.h"
#include "window_scene_options.h"

namespace sky {
namespace {

namespace fs = std::filesystem;

TEST(MomentShot, PicturesTheFirstFrameAMomentHoldsAndListsThoseThatNeverCame) {
  const fs::path dir = fs::temp_directory_path() / ("skyhop-moments-" + std::to_string(getpid()));
  fs::create_directories(dir);
  SimOptions o = WindowSceneOptions(0.3);
  o.shots = {{0.12, (dir / "timed.png").string()}};
  Simulator(o, SimProgramParts()).Run();

  o.shots.clear();
  Simulator sim(o, SimProgramParts());
  int calls = 0;
  MomentShot shots({{[](Engine& e) { return e.Time() + 1e-6 >= 0.12; }, (dir / "first.png").string()},
                    {[&calls](Engine&) { return ++calls >= 6; }, (dir / "sixth.png").string()},
                    {[](Engine&) { return false; }, (dir / "never.png").string()}},
                   o.screen, o.assetsDir);
  sim.Begin();
  sim.GetEngine().SetRenderer(&shots);
  for (int i = 0; i < 15; ++i) sim.PlayFrame(0.02f);
  sim.GetEngine().SetRenderer(nullptr);

  EXPECT_FALSE(shots.Done());
  EXPECT_EQ(shots.Waiting(), std::vector<std::string>{(dir / "never.png").string()});
  EXPECT_FALSE(fs::exists(dir / "never.png"));
  EXPECT_EQ(calls, 6) << "a moment is not tested again once pictured";
  // The frame ending at 0.12 is the sixth: both moments came in it.
  EXPECT_EQ(FileText::Read(dir / "first.png"), FileText::Read(dir / "timed.png"));
  EXPECT_EQ(FileText::Read(dir / "sixth.png"), FileText::Read(dir / "timed.png"));
  std::error_code ignored;
  fs::remove_all(dir, ignored);
}

}  // namespace
}  // namespace sky
