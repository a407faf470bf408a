// A scene that leaves out a reference or a part its classes use without looking is a load
// error naming scene, object and field (or part), as a wrong name is; every real scene loads.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "harness/temp_dir.h"
#include "app/sim_program_parts.h"
#include "app/simulator.h"

namespace sky::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The object of that name, at any depth.
json* FindObject(json& objects, const std::string& name) {
  for (json& o : objects) {
    if (o.value("name", "") == name) return &o;
    if (o.contains("children"))
      if (json* inner = FindObject(o["children"], name)) return inner;
  }
  return nullptr;
}

struct Missing {
  const char* scene;
  const char* object;     // the object edited
  const char* component;  // the class whose field goes; nullptr: a part of the object goes
  const char* name;       // the field or the part
  const char* says;       // what the error names besides the scene
};

TEST(SceneReferences, ALeftOutReferenceOrPartIsALoadErrorThatNamesIt) {
  const Missing cases[] = {
      {"Multi", "Timer", "MUTimer", "countDownText1Obj", "object 'Timer', MUTimer, field 'countDownText1Obj': required"},
      {"EndLess", "Timer", "ELTimer", "squirrelObj", "object 'Timer', ELTimer, field 'squirrelObj': required"},
      {"TimeAttack", "Scaffold Generator", "ScaffoldGenerator", "scaffoldPrefab",
       "Scaffold Generator', ScaffoldGenerator, field 'scaffoldPrefab': required"},
      {"EndLess", "EnemyGenerator", "EnemyGenerator", "eagleObj", "EnemyGenerator', EnemyGenerator, field 'eagleObj': required"},
      {"TimeAttack", "Score Counter", "ScoreController", "scoreTextObj", "ScoreController, field 'scoreTextObj': required"},
      {"Tutorial", "Rabbit", "TutorialPlayer", "fingerRightObj", "object 'Rabbit', TutorialPlayer, field 'fingerRightObj': required"},
      // Parts of the component's own object.
      {"Menu", "SE", nullptr, "audio", "object 'SE', SEController, part 'audio': required"},
      {"TimeAttack", "Rabbit", nullptr, "body", "object 'Rabbit', TAPlayerController, part 'body': required"},
      // Parts of the objects its references name.
      {"TimeAttack", "Count Down", nullptr, "text", "TATimer, field 'countDown1Obj': '"},
      {"EndLess", "BGM", nullptr, "audio", "SEController, field 'bgmObj': '"},
      {"Tutorial", "Fade Out", nullptr, "image", "TutorialPlayer, field 'fadeOutObj': '"},
  };
  const fs::path real = Simulator::ProjectDir() / "scenes";
  for (const Missing& c : cases) {
    const std::string what = std::string(c.scene) + " " + c.object + " " + c.name;
    SCOPED_TRACE(what);
    const TempDir dir("refs");
    fs::copy(real, dir.Path() / "scenes", fs::copy_options::recursive);
    const fs::path file = dir.Path() / "scenes" / (std::string(c.scene) + ".json");
    json scene = json::parse(std::ifstream(file));
    json* object = FindObject(scene["objects"], c.object);
    ASSERT_NE(object, nullptr);
    bool removed = false;
    if (c.component) {
      for (json& component : (*object)["components"])
        if (component["type"] == c.component) removed = component["fields"].erase(c.name) == 1;
    } else {
      removed = object->erase(c.name) == 1;
    }
    ASSERT_TRUE(removed) << "the real scene sets it";
    std::ofstream(file) << scene.dump(1);

    SimOptions o;
    o.scenesDir = (dir.Path() / "scenes").string();
    o.dataDir = (dir.Path() / "data").string();
    o.scene = c.scene;
    o.offline = true;
    Simulator sim(o, SimProgramParts());
    try {
      sim.Begin();
      ADD_FAILURE() << "the scene loaded";
    } catch (const std::exception& e) {
      const std::string said = e.what();
      EXPECT_EQ(said.rfind("scene '" + std::string(c.scene) + "', object '", 0), 0u) << said;
      EXPECT_NE(said.find(c.says), std::string::npos) << said;
      if (!c.component && std::string(c.says).find("field") != std::string::npos) {
        EXPECT_NE(said.find("has no part '" + std::string(c.name) + "'"), std::string::npos) << said;
      }
    }
  }
}

// The real program over the real scenes: each one loads and runs a second.
TEST(SceneReferences, EveryRealSceneLoadsInTheSimulator) {
  const TempDir dir("scenes");
  int scenes = 0;
  for (const auto& entry : fs::directory_iterator(Simulator::ProjectDir() / "scenes")) {
    if (entry.path().extension() != ".json") continue;
    ++scenes;
    const std::string name = entry.path().stem().string();
    const std::string command = std::string(SKYHOP_SIM) + " --offline --seconds 1 --data " +
                                (dir.Path() / name).string() + " --scene " + name + " 2>&1";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string out;
    std::array<char, 4096> buf{};
    for (size_t n; (n = fread(buf.data(), 1, buf.size(), pipe.get())) > 0;) out.append(buf.data(), n);
    EXPECT_EQ(pclose(pipe.release()), 0) << name << ": " << out;
  }
  EXPECT_EQ(scenes, 5);
}

}  // namespace
}  // namespace sky::test
