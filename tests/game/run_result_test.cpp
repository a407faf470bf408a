// A run's result in the real climb scenes at several frame rates: the shown score is the
// platforms below where the climber last stood, it is final when the result panel shows, and the
// best score is stored once, however the run ended (the time limit with enemies crossing the
// finish, a big eagle's capture, a hit in the air).
#include <gtest/gtest.h>

#include <string>

#include "climb/ta_player_controller.h"
#include "platform/audio/audio_recorder.h"
#include "platform/prefs/prefs.h"
#include "real_climb.h"
#include "shell/pref_keys.h"
#include "../support/case_name.h"

namespace sky::test {
namespace {

// What a run showed from its end to a few seconds after its result.
struct Outcome {
  int stood = -1;        // platforms below where the climber last stood
  int shown = -1;        // the score when the result panel appeared
  int final = -1;        // the score a few seconds later
  int bestChanges = 0;   // how often the stored best changed
  int soundsAfter = 0;   // score sounds after the result panel appeared
  int sounds = 0;
};

int PlatformsBelow(RealClimb& run, float y) {
  int n = 0;
  for (SceneObject* p : run.Platforms()) n += p->Position().y < y;
  return n;
}

// Runs `run` until its result has stood for three seconds.
Outcome Finish(RealClimb& run, const char* bestKey, double limit = 120.0) {
  Outcome o;
  auto& climber = run.Controller();
  int best = run.E().GetPrefs().GetInt(bestKey, 0);
  double panelAt = -1.0;
  const double frame = run.Sim().Options().dt;
  while (run.Now() < limit && (panelAt < 0.0 || run.Now() < panelAt + 3.0)) {
    run.Until(run.Now() + frame);
    const int now = run.E().GetPrefs().GetInt(bestKey, 0);
    o.bestChanges += now != best;
    best = now;
    if (panelAt < 0.0 && run.Obj("Result Panel").ActiveSelf()) {
      panelAt = run.Now();
      o.shown = run.Score();
    }
  }
  o.final = run.Score();
  o.stood = PlatformsBelow(run, climber.StandPos().y);
  for (const AudioRecorder::Play& p : run.Sim().Audio().Plays()) {
    if (p.clip.find("score") == std::string::npos) continue;
    ++o.sounds;
    o.soundsAfter += panelAt >= 0.0 && p.time > panelAt;
  }
  return o;
}

void ExpectOneResult(const Outcome& o, int expected) {
  EXPECT_EQ(o.stood, expected) << "where the climber last stood";
  EXPECT_EQ(o.shown, expected) << "the score shown";
  EXPECT_EQ(o.final, expected) << "the score moved after the result";
  EXPECT_EQ(o.sounds, expected) << "one score sound a platform";
  EXPECT_EQ(o.soundsAfter, 0);
  EXPECT_EQ(o.bestChanges, expected > 0 ? 1 : 0) << "the best is stored once";
}

struct FpsCase {
  std::string name;
  double fps;
};
void PrintTo(const FpsCase& c, std::ostream* os) { *os << c.name; }

class RunResult : public testing::TestWithParam<FpsCase> {};

// Five landings, then the climber stands until the time is up; the finish carries the small
// enemies riding the view down through it. They once hit it after the end: its hop started the
// finish again and the second sweep stored one platform more.
TEST_P(RunResult, TimeAttackTimeLimitWithEnemiesCrossingTheFinish) {
  RealClimb run("TimeAttack", 15, 1.0 / GetParam().fps);
  for (int landing = 0; landing < 5; ++landing) {
    run.Until(3.25 + 0.75 * landing);
    ASSERT_TRUE(run.JumpTowardsNextPlatform()) << "landing " << landing;
  }
  const Outcome o = Finish(run, keys::kTABestScore);
  EXPECT_FALSE(run.Controller().TouchedMob()) << "an enemy touched the climber after the end";
  ExpectOneResult(o, 5);
}

// A big eagle grabs the climber standing on its fourth platform: the score is that height, not
// the one the eagle has carried it to when the finish starts.
TEST_P(RunResult, TimeAttackCaptureScoresTheHeightOfTheCapture) {
  RealClimb run("TimeAttack", 2, 1.0 / GetParam().fps);
  run.HoldEnemiesBack();
  for (int landing = 0; landing < 4; ++landing) {
    run.Until(3.25 + 0.75 * landing);
    ASSERT_TRUE(run.JumpTowardsNextPlatform()) << "landing " << landing;
  }
  run.Until(run.Now() + 0.5);
  ASSERT_TRUE(run.Controller().IsGrounded());
  // A big eagle's copy placed to the climber's left, so that it flies into it.
  for (SceneObject* o : run.E().AllObjects())
    if (o->IsTemplate() && o->Name() == "Big Eagle") {
      const Vector2 at = run.Climber().Position();
      run.E().Instantiate(*o, {at.x - 1.5f, at.y + 0.3f});
      break;
    }
  run.Until(run.Now() + 1.5);
  ASSERT_TRUE(run.Controller().IsGameOver()) << "the eagle did not grab the climber";
  ASSERT_NE(run.Climber().Parent(), nullptr);
  ExpectOneResult(Finish(run, keys::kTABestScore), 4);
}

// A jump that an enemy ends in the air, above the first platform: the score is where the
// climber last stood (the ground), the same at every frame rate, and final at the result.
TEST_P(RunResult, EndlessHitInTheAirScoresWhereTheClimberStood) {
  RealClimb run("EndLess", 1, 1.0 / GetParam().fps, "3.15 swipe 540 800 700 800\n");
  run.Until(4.0);
  ASSERT_TRUE(run.Controller().TouchedMob());
  ExpectOneResult(Finish(run, keys::kELBestScore), 0);
}

INSTANTIATE_TEST_SUITE_P(FrameRates, RunResult,
                         testing::Values(FpsCase{"30fps", 30.0}, FpsCase{"60fps", 60.0},
                                         FpsCase{"144fps", 144.0}),
                         CaseName());

}  // namespace
}  // namespace sky::test
