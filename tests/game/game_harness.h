#pragma once
// A running engine with every game component registered, over scene files written by the test
// itself into a temp dir, with the fixture assets. ClimbScene() builds a small climb scene: the
// ground, a one-way platform template and its generator, one climber, the camera with its
// backdrops and score counter, the sound controller, the buttons and the result texts.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <unistd.h>

#include "app/register_components.h"
#include "platform/audio/audio_recorder.h"
#include "platform/core/component_registry.h"
#include "platform/core/engine.h"
#include "platform/core/scene_object.h"
#include "platform/input/input.h"
#include "platform/prefs/prefs.h"
#include "platform/system/system_recorder.h"

namespace sky::test {

using nlohmann::json;

class GameHarness {
 public:
  GameHarness() {
    std::string pattern = (std::filesystem::temp_directory_path() / "skyhop-game-XXXXXX").string();
    dir_ = mkdtemp(pattern.data());
    std::filesystem::create_directories(dir_ / "scenes");
    RegisterComponents(registry_);
    prefs_ = std::make_unique<Prefs>(dir_ / "data");
  }
  ~GameHarness() {
    engine_.reset();
    prefs_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  GameHarness(const GameHarness&) = delete;
  GameHarness& operator=(const GameHarness&) = delete;

  void WriteScene(const json& scene) {
    std::ofstream(dir_ / "scenes" / (scene["scene"].get<std::string>() + ".json")) << scene.dump(1);
  }

  Engine& Start(const std::string& scene, uint64_t seed = 1) {
    EngineConfig config;
    config.scenesDir = dir_ / "scenes";
    config.assetsDir = std::filesystem::path(SKYHOP_TEST_DIR) / "fixtures" / "assets";
    config.seed = seed;
    config.echoLog = false;
    engine_ = std::make_unique<Engine>(config, registry_, *prefs_, audio_, system_);
    engine_->LoadSceneNow(scene);
    return *engine_;
  }

  Engine& E() { return *engine_; }
  Prefs& GetPrefs() { return *prefs_; }
  AudioRecorder& Audio() { return audio_; }

  static constexpr float kFrame = 1.0f / 60.0f;
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine_->Frame(kFrame);
  }
  void Seconds(float s) { Frames(static_cast<int>(s / kFrame + 0.5f)); }
  // One frame with a press (or a release) of the pointer at a screen position in pixels.
  void Press(Vector2 at) {
    engine_->GetInput().Press(at);
    Frames(1);
  }
  void Release(Vector2 at) {
    engine_->GetInput().Release(at);
    Frames(1);
  }
  void Swipe(Vector2 from, Vector2 to) {
    Press(from);
    Release(to);
  }

  SceneObject& Obj(const std::string& name) {
    SceneObject* o = engine_->Find(name);
    if (!o) throw std::runtime_error("no object " + name);
    return *o;
  }
  template <class T>
  T& Comp(const std::string& name) {
    T* c = Obj(name).GetComponent<T>();
    if (!c) throw std::runtime_error("no component on " + name);
    return *c;
  }

 private:
  std::filesystem::path dir_;
  ComponentRegistry registry_;
  AudioRecorder audio_;
  SystemRecorder system_;
  std::unique_ptr<Prefs> prefs_;
  std::unique_ptr<Engine> engine_;
};

// What a test varies in the climb scene.
struct ClimbOptions {
  std::string scene = "TimeAttack";
  bool endless = false;
  Vector2 climberAt{-1.0f, 1.085f};
  std::vector<json> extra;  // more objects, placed after the standard ones
};

inline json UiText(const std::string& name, bool active = true) {
  return {{"name", name}, {"active", active}, {"rect", {{"size", {200, 80}}}}, {"text", json::object()}};
}

// The standard climb scene. Object names: "Rabbit" (the climber), "Main Camera", "Generator",
// "Platform" (template), "Ground", "SE", "Buttons", "PauseButton", "PauseScreen", "TimeUp",
// "ScoreCounter" (child of the camera, inactive), and the result texts.
inline json ClimbScene(const ClimbOptions& o) {
  const std::string climber = o.endless ? "ELPlayerController" : "TAPlayerController";
  json camera = {
      {"name", "Main Camera"},
      {"tag", "MainCamera"},
      {"position", {0, 3}},
      {"camera", {{"height", 10}}},
      {"components",
       {{{"type", o.endless ? "ELCameraController" : "TACameraController"},
         {"fields", o.endless ? json{{"Night_BackGround", "Night"},
                                     {"darkNight_BackGround", "DarkNight"},
                                     {"Mountain_BackGround", "Main Camera/Mountain"},
                                     {"scoreControllerObj", "Main Camera/ScoreCounter"},
                                     {"elButtonObj", "Buttons"},
                                     {"TimeUpButton", "TimeUp"}}
                              : json{{"Night_BackGround", "Night"},
                                     {"Mountain_BackGround", "Main Camera/Mountain"},
                                     {"scoreControllerObj", "Main Camera/ScoreCounter"},
                                     {"timerTextObj", "TimerText"},
                                     {"taButtonObj", "Buttons"},
                                     {"TimeUpButton", "TimeUp"}}}}}},
      {"children",
       {{{"name", "Mountain"}},
        {{"name", "ScoreCounter"},
         {"active", false},
         {"box", {{"size", {6, 1}}, {"trigger", true}}},
         {"components",
          {{{"type", "ScoreController"},
            {"fields",
             {{"scoreTextObj", "ScoreText"},
              {"scoreText_BlackObj", "ScoreTextBlack"},
              {"seControllerObj", "SE"},
              {"scoreMessageObj", "ScoreMessage"},
              {"bestScoreMessageObj", "BestScoreMessage"},
              {"score1TextObj", "Score1"},
              {"score2TextObj", "Score2"},
              {"bestScore1TextObj", "BestScore1"},
              {"bestScore2TextObj", "BestScore2"},
              {"newRecordObj", "NewRecord"}}}}}}}}}};
  json objects = json::array();
  objects.push_back(camera);
  objects.push_back({{"name", "Night"}, {"sprite", {{"image", "panel:plain"}}}});
  objects.push_back({{"name", "DarkNight"}, {"sprite", {{"image", "panel:plain"}}}});
  objects.push_back({{"name", "SE"},
                     {"tag", "SE"},
                     {"audio", json::object()},
                     {"components",
                      {{{"type", "SEController"},
                        {"fields",
                         {{"bgmObj", "SE"},
                          {"jumpSound", "beep"},
                          {"scoreSound", "beep"}}}}}}});
  objects.push_back({{"name", "Ground"}, {"position", {0, 0.5}}, {"box", {{"size", {6, 1}}}}});
  objects.push_back({{"name", "Platform"},
                     {"tag", "Scaffold"},
                     {"template", true},
                     {"box", {{"size", {1.4, 0.2}}, {"oneWay", true}}}});
  objects.push_back({{"name", "Generator"},
                     {"tag", "ScaffoldGenerator"},
                     {"components",
                      {{{"type", "ScaffoldGenerator"}, {"fields", {{"scaffoldPrefab", "Platform"}}}}}}});
  objects.push_back({{"name", "Rabbit"},
                     {"tag", "Player"},
                     {"position", {o.climberAt.x, o.climberAt.y}},
                     {"sprite", {{"image", "hopper:idle"}}},
                     {"animator", {{"controller", "hopper"}}},
                     {"body", {{"type", "dynamic"}, {"mass", 1}, {"gravityScale", 0}}},
                     {"box", {{"size", {0.5, 0.17}}, {"offset", {0, 0.05}}}},
                     {"components",
                      {{{"type", climber},
                        {"fields",
                         {{"cameraControllerObj", "Main Camera"},
                          {"seControllerObj", "SE"},
                          {"scaffoldObj", "Generator"},
                          {"pauseButtonObj", "PauseButton"},
                          {"pauseScreenObj", "PauseScreen"}}}}}}});
  objects.push_back({{"name", "PauseButton"}, {"active", false}});
  objects.push_back({{"name", "PauseScreen"}, {"active", false}});
  objects.push_back({{"name", "TimeUp"}, {"active", false}});
  objects.push_back({{"name", "TimerText"}});
  for (const char* name : {"ScoreText", "ScoreTextBlack", "Score1", "Score2", "BestScore1",
                           "BestScore2", "ScoreMessage", "BestScoreMessage", "NewRecord"})
    objects.push_back(UiText(name, false));
  objects.push_back({{"name", "Buttons"},
                     {"components",
                      {{{"type", o.endless ? "ELButton" : "TAButton"},
                        {"fields",
                         {{"rabbitObj", "Rabbit"},
                          {"squirrelObj", "Rabbit"},
                          {"pauseButtonObj", "PauseButton"},
                          {"timeUpButtonObj", "TimeUp"},
                          {"pauseScreenObj", "PauseScreen"},
                          {"scoreMessageObj", "ScoreMessage"},
                          {"scoreObj", "Score1"},
                          {"bestScoreMessageObj", "BestScoreMessage"},
                          {"bestScoreObj", "BestScore1"},
                          {"newRecordObj", "NewRecord"}}}}}}});
  for (const json& e : o.extra) objects.push_back(e);
  return {{"scene", o.scene}, {"gravity", {0, 0}}, {"objects", objects}};
}

}  // namespace sky::test
