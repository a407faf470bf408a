// What the engine takes from its program: the data store and the ad service, which it never
// makes up itself; and the build id, which names the code and the data folder's scenes and assets.
#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>

#include "harness/temp_dir.h"
#include "platform/audio/audio_recorder.h"
#include "platform/base/data_dir.h"
#include "platform/prefs/prefs.h"
#include "platform/replay/build_id.h"
#include "platform/scene/component_registry.h"
#include "platform/scene/engine.h"
#include "platform/system/system_recorder.h"

namespace sky::test {
namespace {

namespace fs = std::filesystem;

TEST(EngineServices, AnEngineWithoutADataStoreOrAdsSaysSo) {
  TempDir dir("services");
  ComponentRegistry registry;
  Prefs prefs(dir.Path());
  AudioRecorder audio;
  SystemRecorder system;
  Engine engine(EngineConfig{}, registry, prefs, audio, system);
  // A try block and not EXPECT_THROW, because the message is checked too: it has to tell the
  // reader what was not set.
  try {
    engine.GetCloud();
    FAIL() << "no data store was set";
  } catch (const std::logic_error& e) {
    EXPECT_NE(std::string(e.what()).find("no data store"), std::string::npos) << e.what();
  }
  EXPECT_THROW(engine.GetAds(), std::logic_error);
}

// Makes the parent folders first, since an ofstream does not create them, and replaces a file that
// already exists.
void Write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

TEST(BuildIds, TheIdFollowsTheScenesAndAssetsAndNothingElse) {
  TempDir dir("buildid");
  const fs::path a = dir.Path() / "a", b = dir.Path() / "b";
  // Two folders with the same files, so that a difference in the ids can come neither from the
  // path nor from the contents.
  for (const fs::path& root : {a, b}) {
    Write(root / "scenes" / "Menu.json", R"({"objects": []})");
    Write(root / "assets" / "sprites" / "x.pix", "x");
  }
  Write(b / "settings.json", "{}");  // not played: the id stays
  const std::string id = BuildIdOver(a);
  // rfind from position 0 can match there alone, so this means "starts with"; the size check then
  // leaves 16 characters after the 7 of the prefix.
  EXPECT_EQ(id.rfind("skyhop-", 0), 0u);
  EXPECT_EQ(id.size(), 7u + 16u);
  EXPECT_EQ(BuildIdOver(b), id) << "the same data in another folder";

  // One added space leaves the JSON's meaning alone but must change the id: the file's text
  // counts, not what it parses to.
  Write(b / "scenes" / "Menu.json", R"({"objects": [] })");
  EXPECT_NE(BuildIdOver(b), id) << "a changed scene";
  // Puts the scene back as it was, so the extra asset is the one difference from folder a that
  // matters.
  Write(b / "scenes" / "Menu.json", R"({"objects": []})");
  Write(b / "assets" / "sprites" / "y.pix", "x");
  EXPECT_NE(BuildIdOver(b), id) << "one more asset";
  // Takes the extra asset away again, leaving the same number of files with the same bytes; the
  // name alone differs.
  fs::remove(b / "assets" / "sprites" / "y.pix");
  fs::rename(b / "assets" / "sprites" / "x.pix", b / "assets" / "sprites" / "z.pix");
  EXPECT_NE(BuildIdOver(b), id) << "a renamed asset";
}

TEST(BuildIds, TheProgramsIdIsTheOneOverItsDataFolder) {
  EXPECT_EQ(BuildId(), BuildIdOver(DataDir::Find().Root()));
}

}  // namespace
}  // namespace sky::test
