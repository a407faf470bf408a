// Every picture, sound and animation controller under assets/ goes through the loader the game
// uses, so a broken file fails here with its name rather than on a player's screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/audio/synth.h"
#include "platform/base/load_error.h"
#include "platform/gfx/animator.h"
#include "platform/gfx/animator_controller.h"
#include "platform/gfx/pixel_art.h"

namespace sky {
namespace {

namespace fs = std::filesystem;

const fs::path kAssets = fs::path(SKYHOP_SOURCE_DIR) / "assets";
constexpr float kFrame = 1.0f / 60.0f;

std::vector<fs::path> FilesWith(const std::string& folder, const std::string& extension) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(kAssets / folder))
    if (entry.path().extension() == extension) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

TEST(Assets, EveryPictureParses) {
  const auto files = FilesWith("sprites", ".pix");
  ASSERT_FALSE(files.empty());
  for (const auto& path : files) {
    try {
      const PixelSheet sheet = PixelArt::LoadFile(path.string());
      EXPECT_FALSE(sheet.frames.empty()) << path;
    } catch (const LoadError& e) {
      ADD_FAILURE() << path.filename() << ": " << e.what();
    }
  }
}

TEST(Assets, EverySoundRendersAndOnlyMusicLoops) {
  std::vector<fs::path> files = FilesWith("sounds", ".snd");
  const auto music = FilesWith("music", ".tune");
  ASSERT_FALSE(files.empty());
  ASSERT_FALSE(music.empty());
  files.insert(files.end(), music.begin(), music.end());
  for (const auto& path : files) {
    try {
      const SoundClip clip = Synth::RenderFile(path.string());
      EXPECT_FALSE(clip.samples.empty()) << path;
      // An effect that looped would never stop; music that did not would fall silent.
      if (path.filename().string()[0] != '_') {
        EXPECT_EQ(clip.loops, path.extension() == ".tune") << path.filename();
      }
    } catch (const LoadError& e) {
      ADD_FAILURE() << path.filename() << ": " << e.what();
    }
  }
}

// A controller parses, and every frame it shows exists in its sheet (the loader cannot tell:
// it knows frame names only as text).
TEST(Assets, EveryAnimationControllerParsesAndShowsExistingFrames) {
  const auto files = FilesWith("anim", ".json");
  ASSERT_FALSE(files.empty());
  std::map<std::string, PixelSheet> sheets;
  for (const auto& path : files) {
    try {
      const auto controller = AnimatorController::LoadFile(path);
      for (const auto& [stateName, state] : controller->States()) {
        for (const std::string& frame : state.frames) {
          const std::string sheetName = frame.substr(0, frame.find(':'));
          const std::string frameName =
              frame.find(':') == std::string::npos ? "" : frame.substr(frame.find(':') + 1);
          const fs::path sheetPath = kAssets / "sprites" / (sheetName + ".pix");
          if (!fs::exists(sheetPath)) {
            ADD_FAILURE() << path.filename() << ": state " << stateName << " shows '" << frame
                          << "', but there is no " << sheetName << ".pix";
            continue;
          }
          if (!sheets.count(sheetName)) sheets[sheetName] = PixelArt::LoadFile(sheetPath.string());
          if (!frameName.empty()) {
            EXPECT_NE(sheets[sheetName].Find(frameName), nullptr)
                << path.filename() << ": state " << stateName << " shows missing frame '" << frame << "'";
          }
        }
      }
    } catch (const LoadError& e) {
      ADD_FAILURE() << path.filename() << ": " << e.what();
    }
  }
}

// The climber sets exactly these parameters; a controller without one makes the climber throw
// on its first jump, landing or hit.
TEST(Assets, ClimberControllersOfferTheClimbersParameters) {
  using Kind = AnimatorController::ParameterKind;
  for (const char* name : {"rabbit", "squirrel"}) {
    SCOPED_TRACE(name);
    const auto controller = AnimatorController::LoadFile(kAssets / "anim" / (std::string(name) + ".json"));
    const auto& p = controller->Parameters();
    ASSERT_TRUE(p.count("Grounded") && p.count("Jump") && p.count("Hurt"));
    EXPECT_EQ(p.at("Grounded"), Kind::Bool);
    EXPECT_EQ(p.at("Jump"), Kind::Trigger);
    EXPECT_EQ(p.at("Hurt"), Kind::Trigger);
    EXPECT_TRUE(controller->Defaults().at("Grounded"));

    // A jump shows the jump pose until the landing; a hit wins from any pose and stays.
    Animator a(controller);
    EXPECT_EQ(a.State(), "Idle");
    a.SetTrigger("Jump");
    a.SetBool("Grounded", false);
    a.Advance(kFrame);
    EXPECT_EQ(a.CurrentFrame(), std::string(name) + ":jump");
    a.Advance(1.0f);
    EXPECT_EQ(a.State(), "Jump");
    a.SetBool("Grounded", true);  // landed, and jumped again before the next frame
    a.SetTrigger("Jump");
    a.SetBool("Grounded", false);
    a.Advance(kFrame);
    EXPECT_EQ(a.State(), "Jump");
    a.SetBool("Grounded", true);
    a.Advance(kFrame);
    EXPECT_EQ(a.CurrentFrame(), std::string(name) + ":idle");
    a.SetTrigger("Hurt");
    a.Advance(kFrame);
    a.SetBool("Grounded", false);
    a.Advance(5.0f);
    EXPECT_EQ(a.CurrentFrame(), std::string(name) + ":hurt");
  }
}

}  // namespace
}  // namespace sky
