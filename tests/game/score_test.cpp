// The height score: counting the platforms that enter the counter, the best score of each mode
// and the result texts, and a whole Time Attack finish in the climb scene.
#include <gtest/gtest.h>

#include <string>

#include "../support/case_name.h"
#include "climb/score_controller.h"
#include "climb/ta_player_controller.h"
#include "game_harness.h"
#include "platform/ui/text.h"
#include "shell/pref_keys.h"

namespace sky::test {
namespace {

constexpr int32_t kAbsent = -1;

// A counter with `platforms` boxes inside its area (tagged "Scaffold" and "Score" in turn) and
// two boxes that are no platforms.
json CounterScene(const std::string& scene, int platforms) {
  json objects = json::array();
  objects.push_back({{"name", "SE"},
                     {"audio", json::object()},
                     {"components",
                      {{{"type", "SEController"}, {"fields", {{"bgmObj", "SE"}, {"scoreSound", "beep"}}}}}}});
  objects.push_back(RankingObject());
  for (const char* name : {"ScoreText", "ScoreTextBlack", "Score1", "Score2", "BestScore1",
                           "BestScore2", "ScoreMessage", "BestScoreMessage", "NewRecord"})
    objects.push_back(UiText(name, false));
  objects.push_back({{"name", "Counter"},
                     {"active", false},
                     {"position", {0, 10}},
                     {"box", {{"size", {6, 1}}, {"trigger", true}}},
                     {"components",
                      {{{"type", "ScoreController"}, {"fields", ScoreCounterFields()}}}}});
  auto box = [](const std::string& name, const std::string& tag, float y) {
    return json{{"name", name}, {"tag", tag}, {"position", {0, y}}, {"box", {{"size", {1.4, 0.2}}}}};
  };
  for (int i = 0; i < platforms; ++i)
    objects.push_back(box("P" + std::to_string(i), i % 2 ? "Score" : "Scaffold", 10.0f));
  objects.push_back(box("Eagle", "Mob", 10.0f));
  objects.push_back(box("Ground", "", 10.0f));
  return {{"scene", scene}, {"objects", objects}};
}

class Counter {
 public:
  Counter(const std::string& scene, int platforms, int32_t storedTA = kAbsent,
          int32_t storedEL = kAbsent) {
    if (storedTA != kAbsent) h.GetPrefs().SetInt(keys::kTABestScore, storedTA);
    if (storedEL != kAbsent) h.GetPrefs().SetInt(keys::kELBestScore, storedEL);
    h.WriteScene(CounterScene(scene, platforms));
    h.Start(scene);
    h.Frames(2);
    h.Obj("Counter").SetActive(true);  // as the camera does at the finish
    h.Frames(3);
  }
  ScoreController& Score() { return h.Comp<ScoreController>("Counter"); }
  std::string TextOf(const std::string& name) { return h.Obj(name).GetPart<Text>()->Value(); }
  bool Shown(const std::string& name) { return h.Obj(name).ActiveSelf(); }
  int32_t Stored(const char* key) { return h.GetPrefs().GetInt(key, kAbsent); }

  GameHarness h;
};

TEST(Score, CountsEveryPlatformEntryWithASound) {
  Counter c("TimeAttack", 5);
  EXPECT_EQ(c.Score().Score(), 5);
  EXPECT_EQ(c.TextOf("ScoreText"), "5");
  EXPECT_EQ(c.TextOf("ScoreTextBlack"), "5");
  EXPECT_TRUE(c.Shown("ScoreTextBlack"));
  EXPECT_EQ(c.h.Audio().Plays().size(), 5u);

  // A platform leaving the area and entering it again counts again; re-tagging changes nothing.
  SceneObject& p = c.h.Obj("P0");
  p.SetPosition({0, 20});
  c.h.Frames(2);
  p.SetTag("Score");
  p.SetPosition({0, 10});
  c.h.Frames(2);
  EXPECT_EQ(c.Score().Score(), 6);
  EXPECT_EQ(c.TextOf("ScoreText"), "6");
  EXPECT_EQ(c.h.Audio().Plays().size(), 6u);
}

struct BestCase {
  const char* name;
  const char* scene;
  int32_t storedTA, storedEL;  // before the run (kAbsent: never stored)
  int score;
  int32_t afterTA, afterEL;
  int shownBest;
  bool newRecord;
};
void PrintTo(const BestCase& c, std::ostream* out) { *out << c.name; }

class BestScore : public testing::TestWithParam<BestCase> {};

TEST_P(BestScore, StoresOnlyAHigherScoreUnderTheModesKey) {
  const BestCase& b = GetParam();
  Counter c(b.scene, b.score, b.storedTA, b.storedEL);
  ASSERT_EQ(c.Score().Score(), b.score);

  c.Score().SaveBestScore();

  EXPECT_EQ(c.Stored(keys::kTABestScore), b.afterTA);
  EXPECT_EQ(c.Stored(keys::kELBestScore), b.afterEL);
  EXPECT_EQ(c.Score().BestScore(), b.shownBest);
  const std::string score = std::to_string(b.score);
  const std::string best = std::to_string(b.shownBest);
  EXPECT_EQ(c.TextOf("Score1"), score);
  EXPECT_EQ(c.TextOf("Score2"), score);
  EXPECT_EQ(c.TextOf("BestScore1"), best);
  EXPECT_EQ(c.TextOf("BestScore2"), best);
  EXPECT_TRUE(c.Shown("ScoreMessage"));
  EXPECT_TRUE(c.Shown("Score1"));
  EXPECT_TRUE(c.Shown("BestScoreMessage"));
  EXPECT_TRUE(c.Shown("BestScore1"));
  EXPECT_FALSE(c.Shown("ScoreTextBlack"));
  EXPECT_EQ(c.Shown("NewRecord"), b.newRecord);
}

INSTANTIATE_TEST_SUITE_P(
    Score, BestScore,
    testing::Values(
        BestCase{"firstRunScoringZero", "TimeAttack", kAbsent, kAbsent, 0, kAbsent, kAbsent, 0, true},
        BestCase{"equalToTheBest", "TimeAttack", 12, kAbsent, 12, 12, kAbsent, 12, true},
        BestCase{"belowTheBest", "TimeAttack", 20, kAbsent, 12, 20, kAbsent, 20, false},
        BestCase{"aboveTheBest", "TimeAttack", 20, 7, 25, 25, 7, 25, true},
        BestCase{"endlessFirstRunScoringZero", "EndLess", 9, kAbsent, 0, 9, kAbsent, 0, true},
        BestCase{"endlessEqualToTheBest", "EndLess", 3, 12, 12, 3, 12, 12, true},
        BestCase{"endlessBelowTheBest", "EndLess", 5, 20, 12, 5, 20, 20, false},
        BestCase{"endlessAboveTheBest", "EndLess", 30, 20, 25, 30, 25, 25, true},
        BestCase{"anotherSceneStoresNothing", "Tutorial", 9, 9, 5, 9, 9, 5, true}),
    CaseName());

// The whole finish of a Time Attack run: the climber lands on the first platform, the run ends,
// the counter rides the camera's sweep and the best score is stored at its top, unless the
// scene is left before that.
struct FinishCase {
  const char* name;
  float leaveAfter;  // seconds after the end of the run; 0: stay
  int32_t stored;
};
void PrintTo(const FinishCase& c, std::ostream* out) { *out << c.name; }

class Finish : public testing::TestWithParam<FinishCase> {};

TEST_P(Finish, StoresTheSweptScoreOnlyAtTheTop) {
  GameHarness h;
  h.WriteScene(ClimbScene({}));
  h.Start("TimeAttack");
  h.Frames(10);
  auto& climber = h.Comp<TAPlayerController>("Rabbit");
  climber.CanReady();
  SceneObject* first = h.E().FindWithTag("Scaffold");
  ASSERT_NE(first, nullptr);
  const float swipe = first->Position().x > 0 ? 200.0f : 0.0f;  // the climber starts at x = -1
  h.Swipe({540, 960}, {540 + swipe, 960});
  h.Seconds(1.5f);
  ASSERT_TRUE(climber.IsGrounded());
  ASSERT_GT(h.Obj("Rabbit").Position().y, 3.0f);

  climber.MoveCamera();  // the time limit
  if (GetParam().leaveAfter > 0) {
    h.Seconds(GetParam().leaveAfter);
    h.E().LoadScene("TimeAttack");
    h.Seconds(3.0f);
  } else {
    h.Seconds(3.0f);
    EXPECT_TRUE(h.Obj("TimeUp").ActiveSelf());
    EXPECT_EQ(h.Comp<ScoreController>("Main Camera/ScoreCounter").Score(), GetParam().stored);
  }
  EXPECT_EQ(h.GetPrefs().GetInt(keys::kTABestScore, kAbsent), GetParam().stored);
  EXPECT_EQ(h.GetPrefs().GetInt(keys::kELBestScore, kAbsent), kAbsent);
}

INSTANTIATE_TEST_SUITE_P(Score, Finish,
                         testing::Values(FinishCase{"sweptToTheTop", 0.0f, 1},
                                         FinishCase{"leftBeforeTheTop", 1.5f, kAbsent}),
                         CaseName());

}  // namespace
}  // namespace sky::test
