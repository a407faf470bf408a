/*
 * Builds the scenes as JSON in code, so object names and component fields are the wiring: a field
 * holds the name of another object, and both ends must be spelt alike. The constructor fills the
 * asset folder, then Start writes the scene files, creates the engine and loads one scene. After
 * that a test advances time with Frame, RunFor and Tap and reads objects and components by name.
 * ClimbScene puts both modes together from the same helpers and branches only where their objects
 * or field names differ.
 */
#pragma once
// A running engine with the game's components over small climb and menu scenes that the test
// writes into a temporary folder: one scene per mode with the real climbers, camera, timer,
// buttons, score counter and sound controller, wired the way the game's scenes wire them.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include <nlohmann/json.hpp>

#include "game_harness.h"
#include "platform/base/settings.h"
#include "shell/menu_controller.h"

namespace sky::test {

enum class Mode { TimeAttack, EndLess };

// The result is used both as the scene's own name in ClimbScene and as the name Start loads, so
// the two cannot drift apart.
inline const char* SceneOf(Mode m) { return m == Mode::TimeAttack ? "TimeAttack" : "EndLess"; }
// Put in front of a component's base name to pick the mode's class: "TA" + "CameraController"
// gives TACameraController.
inline std::string Prefix(Mode m) { return m == Mode::TimeAttack ? "TA" : "EL"; }
// GoogleTest finds this by argument-dependent lookup and prints the scene name instead of raw
// bytes when a Mode appears in a failure.
inline void PrintTo(Mode m, std::ostream* os) { *os << SceneOf(m); }

// One instance serves one run; tests that go through several modes or cases create a fresh one for
// each.
class ClimbFixture : public GameHarness {
 public:
  static constexpr float kDt = kFrame;
  static constexpr const char* kStoreUrl = "https://store.example.test/apps/skyhop-fixture";
  // These must match the clip names in SoundController's fields; WriteAssets makes one sound file
  // for each.
  static constexpr const char* kSounds[] = {"open", "close", "mode", "jump", "count", "score"};

  ClimbFixture() { WriteAssets(); }
  // Stops here, while the base class and its members still exist.
  ~ClimbFixture() { Stop(); }

  // The climber the menu picked before the climb: 1 = rabbit, 2 = squirrel.
  int32_t charactorNum = 1;

  // Writes the mode's scene, the menu and an empty battle scene, then loads `first`.
  Engine& Start(Mode mode, const std::string& first = "") {
    WriteScene(ClimbScene(mode));
    WriteScene(MenuScene());
    WriteScene({{"scene", "Multi"}, {"objects", nlohmann::json::array()}});
    EngineConfig config = Config();
    config.assetsDir = Dir() / "assets";
    config.settings.Set(Settings::kStoreUrl, kStoreUrl);
    // The choice needs an engine to be stored against and must be in place before the scene loads,
    // so it goes between the two. Changing the member after Start has no effect on the running
    // engine.
    MenuController::charactorNum(Make(config)) = charactorNum;
    // An empty `first` opens the mode's own climb scene; "Menu" would open the menu, with the
    // climb scene ready to be loaded from there.
    E().LoadSceneNow(first.empty() ? SceneOf(mode) : first);
    return E();
  }

  Prefs& P() { return GetPrefs(); }

  void Frame(float dt = kDt) { Frames(1, dt); }
  // Frames until `seconds` of engine time have passed since now.
  void RunFor(double seconds, float dt = kDt) {
    // The small allowance keeps rounding in the summed frame times from costing an extra frame.
    // Otherwise the run rounds up to whole frames: 0.1 s at a dt of 0.04 takes three frames and
    // ends at 0.12. Each frame must advance the engine's time, or the loop does not end.
    const double end = E().Time() + seconds - 1e-9;
    while (E().Time() < end) E().Frame(dt);
  }
  // A press in one frame and its release in the next, in the middle of the screen.
  void Tap() {
    Press({540.0f, 700.0f});
    Release({540.0f, 700.0f});
  }

  template <class T>
  T& Get(const std::string& name) {
    return Comp<T>(name);
  }

  // The climb scene of a mode. The climbers stand on the ground in the left lane; the view
  // starts at y = 3; the score counter rides with the view.
  static nlohmann::json ClimbScene(Mode m) {
    using nlohmann::json;
    const std::string p = Prefix(m);
    const bool ta = m == Mode::TimeAttack;
    json objects = json::array();
    objects.push_back(SoundController(false));
    objects.push_back({{"name", "BGM"}, {"audio", {{"volume", 1}}}});

    json camera = {{"name", "Main Camera"}, {"tag", "MainCamera"}, {"position", {0, 3}},
                   {"camera", {{"height", 10}}}};
    json cameraFields = {{"Night_BackGround", "Night"}, {"Mountain_BackGround", "Mountain"},
                         {"scoreControllerObj", "ScoreCounter"}, {"TimeUpButton", "TimeUpPanel"}};
    // Only the objects that exist in this mode are named: Time Attack has a time display, Endless
    // has the dark night and the moon.
    if (ta) {
      cameraFields["timerTextObj"] = "TimerText1";
      cameraFields["taButtonObj"] = "Buttons";
    } else {
      cameraFields["darkNight_BackGround"] = "DarkNight";
      cameraFields["moon_BackGround"] = "Moon";
      cameraFields["elButtonObj"] = "Buttons";
    }
    camera["components"] = {{{"type", p + "CameraController"}, {"fields", cameraFields}}};
    // As children, both move with the camera, so the mountain's shift with height shows in its
    // local position.
    camera["children"] = {
        {{"name", "Mountain"}, {"sprite", {{"image", "panel"}}}},
        {{"name", "ScoreCounter"}, {"active", false}, {"box", {{"size", {6, 1}}, {"trigger", true}}},
         {"components", {{{"type", "ScoreController"}, {"fields", ScoreCounterFields()}}}}}};
    objects.push_back(camera);
    objects.push_back(RankingObject());

    // The dark night starts a quarter visible, so that a write to it shows.
    objects.push_back({{"name", "Night"}, {"sprite", {{"image", "panel"}, {"color", {1, 1, 1, 0}}}}});
    if (!ta) {
      objects.push_back(
          {{"name", "DarkNight"}, {"sprite", {{"image", "panel"}, {"color", {1, 1, 1, 0.25}}}}});
      objects.push_back({{"name", "Moon"}, {"sprite", {{"image", "panel"}, {"color", {1, 1, 1, 0}}}}});
    }

    // The second text is active itself but hangs under an inactive parent, so switching TimerText1
    // shows or hides both. The countdown and score pairs below work the same way.
    if (ta) {
      json t2 = Label("TimerText2", true);
      json t1 = Label("TimerText1", false);
      t1["children"] = {t2};
      objects.push_back(t1);
    }
    // The modes name their countdown texts differently; the same two strings fill the timer's
    // fields below.
    const std::string c1 = ta ? "CountDown1" : "CountDownText1";
    const std::string c2 = ta ? "CountDown2" : "CountDownText2";
    json count1 = Label(c1, false);
    count1["children"] = {Label(c2, true)};
    objects.push_back(count1);

    json timerFields = {{"rabbitObj", "Rabbit"}, {"squirrelObj", "Squirrel"}};
    if (ta) {
      timerFields["timerText1Obj"] = "TimerText1";
      timerFields["timerText2Obj"] = "TimerText2";
      timerFields["countDown1Obj"] = c1;
      timerFields["countDown2Obj"] = c2;
    } else {
      timerFields["countDownText1Obj"] = c1;
      timerFields["countDownText2Obj"] = c2;
    }
    objects.push_back({{"name", "Timer"}, {"tag", "Timer"},
                       {"components", {{{"type", p + "Timer"}, {"fields", timerFields}}}}});

    objects.push_back(
        {{"name", "Buttons"},
         {"components",
          {{{"type", p + "Button"},
            {"fields",
             {{"rabbitObj", "Rabbit"}, {"squirrelObj", "Squirrel"}, {"pauseButtonObj", "PauseButton"},
              {"timeUpButtonObj", "TimeUpPanel"}, {"pauseScreenObj", "PauseScreen"},
              {"scoreMessageObj", "ScoreMessage"}, {"scoreObj", "Score1"},
              {"bestScoreMessageObj", "BestScoreMessage"}, {"bestScoreObj", "BestScore1"},
              {"newRecordObj", "NewRecord"}}}}}}});
    // TimeUpPanel is shared: the camera and the buttons both hold a reference to it.
    for (const char* name : {"PauseButton", "PauseScreen", "TimeUpPanel"})
      objects.push_back({{"name", name}, {"active", false}});

    objects.push_back(Label("ScoreText", true));
    objects.push_back(Label("ScoreTextBlack", false));
    objects.push_back(Label("ScoreMessage", false));
    json score1 = Label("Score1", false);
    score1["children"] = {Label("Score2", true)};
    objects.push_back(score1);
    objects.push_back(Label("BestScoreMessage", false));
    json best1 = Label("BestScore1", false);
    best1["children"] = {Label("BestScore2", true)};
    objects.push_back(best1);
    objects.push_back(Label("NewRecord", false));

    // Centre 0.5 and height 1 put the top at y = 1. A climber's box is 0.17 high, so its centre at
    // 1.085 places its lower edge at 1.085 - 0.085 = 1, exactly on the ground.
    objects.push_back({{"name", "Ground"}, {"position", {0, 0.5}}, {"box", {{"size", {6, 1}}}}});
    objects.push_back({{"name", "ScaffoldPrefab"}, {"template", true}, {"tag", "Scaffold"},
                       {"box", {{"size", {1.4, 0.2}}, {"oneWay", true}}}});
    objects.push_back({{"name", "Scaffolds"}, {"tag", "ScaffoldGenerator"},
                       {"components",
                        {{{"type", "ScaffoldGenerator"},
                          {"fields", {{"scaffoldPrefab", "ScaffoldPrefab"}}}}}}});
    // Both climbers share one starting place, so both are written inactive.
    objects.push_back(Climber(m, "Rabbit"));
    objects.push_back(Climber(m, "Squirrel"));
    // An enemy body, placed inactive away from the column; a test moves it onto the climber.
    objects.push_back({{"name", "Eagle"}, {"tag", "Mob"}, {"active", false}, {"position", {20, 20}},
                       {"body", {{"type", "kinematic"}}},
                       {"box", {{"size", {0.6, 0.6}}, {"trigger", true}}}});
    return {{"scene", SceneOf(m)}, {"gravity", {0, 0}}, {"objects", objects}};
  }

  // The menu: the sound controller with its two volume sliders.
  static nlohmann::json MenuScene() {
    using nlohmann::json;
    json objects = json::array();
    objects.push_back(SoundController(true));
    objects.push_back({{"name", "BGM"}, {"audio", {{"volume", 1}}}});
    // Both sliders report to the same handler, addressed by object name and component type, so the
    // sound object must stay named "SE".
    for (auto [name, value, y] : {std::tuple{"BgmSlider", 1.0, 0.6}, std::tuple{"SeSlider", 0.9, 0.4}})
      objects.push_back({{"name", name},
                         {"rect", {{"anchor", {0.5, y}}, {"size", {600, 80}}}},
                         {"slider",
                          {{"min", 0}, {"max", 1}, {"value", value},
                           {"onValueChanged", {"SE/SEController.ChangeVolume"}}}}});
    return {{"scene", "Menu"}, {"objects", objects}};
  }

 private:
  static nlohmann::json SoundController(bool menu) {
    nlohmann::json fields = {{"bgmObj", "BGM"},           {"selectedSound", "open"},
                             {"closedSound", "close"},    {"selectedModeSound", "mode"},
                             {"jumpSound", "jump"},       {"countSound", "count"},
                             {"scoreSound", "score"}};
    // The slider fields are set only for the menu, since the climb scene has no such objects.
    if (menu) {
      fields["bgmSliderObj"] = "BgmSlider";
      fields["seSliderObj"] = "SeSlider";
    }
    return {{"name", "SE"}, {"tag", "SE"}, {"audio", {{"volume", 1}}},
            {"components", {{{"type", "SEController"}, {"fields", fields}}}}};
  }

  static nlohmann::json Label(const std::string& name, bool active) {
    return {{"name", name}, {"active", active},
            {"rect", {{"anchor", {0.5, 0.9}}, {"size", {300, 100}}}}, {"text", {{"value", ""}}}};
  }

  static nlohmann::json Climber(Mode m, const std::string& name) {
    return {{"name", name}, {"tag", "Player"}, {"active", false}, {"position", {-1, 1.085}},
            {"sprite", {{"image", "hopper:idle"}}}, {"animator", {{"controller", "hopper"}}},
            {"body", {{"type", "dynamic"}, {"mass", 1}, {"gravityScale", 0}}},
            {"box", {{"size", {0.5, 0.17}}}},
            {"components",
             {{{"type", Prefix(m) + "PlayerController"},
               {"fields",
                {{"cameraControllerObj", "Main Camera"}, {"seControllerObj", "SE"},
                 {"scaffoldObj", "Scaffolds"}, {"pauseButtonObj", "PauseButton"},
                 {"pauseScreenObj", "PauseScreen"}}}}}}};
  }

  // The fixture sprites and animation, and one short sound per clip the sound controller names.
  void WriteAssets() {
    const auto fixtures = std::filesystem::path(SKYHOP_TEST_DIR) / "fixtures" / "assets";
    std::filesystem::create_directories(Dir() / "assets");
    std::filesystem::copy(fixtures, Dir() / "assets", std::filesystem::copy_options::recursive);
    // The sounds folder comes from the recursive copy above, so this must follow it. copy_file
    // throws if the target exists, so the fixtures may not hold a sound with one of these names.
    for (const char* clip : kSounds)
      std::filesystem::copy_file(fixtures / "sounds" / "beep.snd",
                                 Dir() / "assets" / "sounds" / (std::string(clip) + ".snd"));
  }
};

}  // namespace sky::test
