// Pictures of a headless run: each --shot is the frame that ends at or just after its time,
// at the --screen size, and a shot the run never reaches is an error up front.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <sstream>

#include <SDL_image.h>

#include "app/sim_program_parts.h"
#include "app/simulator.h"
#include "platform/base/file_text.h"
#include "window_scene_options.h"

namespace sky {
namespace {

namespace fs = std::filesystem;

// Runs the simulator on the small window scene and judges the PNG files it leaves behind. Options
// moves the requested shots into the test's own folder and takes the rest from WindowSceneOptions,
// whose frames last 0.02 seconds. The tests read the files back under the same names and compare
// their size and bytes, or their absence after a refused run.
class SimShotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's folder.
    dir_ = fs::temp_directory_path() / ("skyhop-shots-" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  SimOptions Options(double seconds, std::vector<SimOptions::Shot> shots) const {
    SimOptions o = WindowSceneOptions(seconds);
    for (auto& s : shots) s.file = (dir_ / s.file).string();
    o.shots = std::move(shots);
    return o;
  }
  fs::path dir_;
};

TEST_F(SimShotTest, ShootsTheFrameEndingAtOrAfterEachTime) {
  Simulator(Options(0.6, {{0.11, "a.png"}, {0.5, "b.png"}, {0.5, "c.png"}}), SimProgramParts()).Run();
  // The frames around 0.11 end at 0.10 and 0.12, so this separate run's shot at exactly 0.12 must
  // hold the same bytes as a.png.
  Simulator(Options(0.12, {{0.12, "exact.png"}}), SimProgramParts()).Run();
  for (const char* f : {"a.png", "b.png", "c.png"}) {
    SDL_Surface* s = IMG_Load((dir_ / f).string().c_str());
    ASSERT_NE(s, nullptr) << f;
    EXPECT_EQ(s->w, 540);
    EXPECT_EQ(s->h, 960);
    SDL_FreeSurface(s);
  }
  EXPECT_EQ(FileText::Read(dir_ / "a.png"), FileText::Read(dir_ / "exact.png")) << "0.11 falls inside the frame ending at 0.12";
  EXPECT_EQ(FileText::Read(dir_ / "b.png"), FileText::Read(dir_ / "c.png")) << "two shots of one frame";
  EXPECT_NE(FileText::Read(dir_ / "a.png"), FileText::Read(dir_ / "b.png")) << "the hand falls in between";
}

TEST_F(SimShotTest, AShotAfterTheEndIsAnErrorBeforeTheRun) {
  // early.png is due well within the 0.2 seconds, so only a check made ahead of the first frame
  // leaves it unwritten.
  Simulator sim(Options(0.2, {{0.1, "early.png"}, {3.0, "late.png"}}), SimProgramParts());
  try {
    sim.Run();
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("late.png"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(fs::exists(dir_ / "early.png")) << "nothing ran";
}

}  // namespace
}  // namespace sky
