#pragma once
// A running engine with every game component registered, over scene files written by the test
// itself into a temp dir, with the fixture assets. ClimbScene() builds a small climb scene: the
// ground, a one-way platform template and its generator, one climber, the camera with its
// backdrops and score counter, the sound controller, the buttons and the result texts.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../support/engine_harness.h"
#include "app/register_components.h"

namespace sky::test {

using nlohmann::json;

class GameHarness : public EngineHarness {
 public:
  GameHarness() : EngineHarness("game") { RegisterComponents(Registry()); }

  using EngineHarness::WriteScene;
  // A scene given as JSON goes to the file its "scene" name says.
  void WriteScene(const json& scene) { WriteScene(scene["scene"].get<std::string>(), scene.dump(1)); }
};

// The fields that wire a score counter to the result texts and the sound controller, named as
// every scene here names them.
inline json ScoreCounterFields() {
  return {{"scoreTextObj", "ScoreText"},
          {"scoreText_BlackObj", "ScoreTextBlack"},
          {"seControllerObj", "SE"},
          {"rankingControllerObj", "Ranking"},
          {"scoreMessageObj", "ScoreMessage"},
          {"bestScoreMessageObj", "BestScoreMessage"},
          {"score1TextObj", "Score1"},
          {"score2TextObj", "Score2"},
          {"bestScore1TextObj", "BestScore1"},
          {"bestScore2TextObj", "BestScore2"},
          {"newRecordObj", "NewRecord"}};
}

// The leaderboard controller that the score counter posts a new best through.
inline json RankingObject() { return {{"name", "Ranking"}, {"components", {{{"type", "RankingController"}}}}}; }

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
                                     {"moon_BackGround", "Moon"},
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
         {"components", {{{"type", "ScoreController"}, {"fields", ScoreCounterFields()}}}}}}}};
  json objects = json::array();
  objects.push_back(camera);
  objects.push_back({{"name", "Night"}, {"sprite", {{"image", "panel:plain"}}}});
  objects.push_back({{"name", "DarkNight"}, {"sprite", {{"image", "panel:plain"}}}});
  objects.push_back({{"name", "Moon"}, {"sprite", {{"image", "panel:plain"}}}});
  objects.push_back({{"name", "SE"},
                     {"tag", "SE"},
                     {"audio", json::object()},
                     {"components",
                      {{{"type", "SEController"},
                        {"fields",
                         {{"bgmObj", "SE"},
                          {"jumpSound", "beep"},
                          {"scoreSound", "beep"}}}}}}});
  objects.push_back(RankingObject());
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
