// The tutorial climb in the real "Tutorial" scene, run by the simulator: only the taught gesture
// acts, in the order right, left, tap, down, and each lands the climber where the next lesson
// starts; other gestures stop the frame's remaining work; the tap hint's blink; the closing fade
// and the scene change; a hit or a capture stops the fade.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <unistd.h>

#include "../support/case_name.h"
#include "app/sim_program_parts.h"
#include "app/simulator.h"
#include "climb/ta_camera_controller.h"
#include "climb/tutorial_player.h"
#include "platform/scene/engine.h"
#include "platform/base/math_util.h"
#include "platform/scene/scene_object.h"
#include "platform/gfx/animator.h"
#include "platform/input/input.h"
#include "platform/physics/body.h"
#include "platform/physics/box.h"
#include "platform/prefs/prefs.h"
#include "platform/ui/image.h"

namespace sky::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr double kDt = 1.0 / 60.0;
constexpr Vector2 kMiddle{540.0f, 960.0f};

enum class Gesture { Right, Left, Tap, Down };
constexpr Gesture kLessons[] = {Gesture::Right, Gesture::Left, Gesture::Tap, Gesture::Down};

Vector2 Stroke(Gesture g) {
  switch (g) {
    case Gesture::Right: return {200.0f, 0.0f};
    case Gesture::Left: return {-200.0f, 0.0f};
    case Gesture::Tap: return {0.0f, 0.0f};
    case Gesture::Down: return {0.0f, -200.0f};
  }
  return {};
}

const char* NameOf(Gesture g) {
  switch (g) {
    case Gesture::Right: return "Right";
    case Gesture::Left: return "Left";
    case Gesture::Tap: return "Tap";
    case Gesture::Down: return "Down";
  }
  return "";
}
void PrintTo(Gesture g, std::ostream* out) { *out << NameOf(g); }

// "tutorial" was never written: an absent key yields whichever default is passed.
bool Unwritten(const Prefs& prefs, const std::string& key) {
  return !prefs.GetBool(key, false) && prefs.GetBool(key, true);
}

// A simulator over the Tutorial scene, stepped frame by frame, with "tutorialName" stored.
class Tutorial {
 public:
  explicit Tutorial(const std::string& next = "TimeAttack", const std::string& scenesDir = "") {
    SimOptions o;
    o.scene = "Tutorial";
    o.prefs = {{"tutorialName", "string", next}};
    o.scenesDir = scenesDir;
    sim_ = std::make_unique<Simulator>(o, SimProgramParts());
    sim_->Begin();
    Frames(10);
  }

  Engine& E() { return sim_->GetEngine(); }
  Simulator& Sim() { return *sim_; }
  void Frames(int n) {
    frames_ += n;
    sim_->RunUntil(static_cast<double>(frames_) * kDt);
  }
  void Press(Vector2 at) {
    E().GetInput().Press(at);
    Frames(1);
  }
  void Release(Vector2 at) {
    E().GetInput().Release(at);
    Frames(1);
  }
  void Make(Gesture g) {
    Press(kMiddle);
    Release(kMiddle + Stroke(g));
  }

  SceneObject& Obj(const std::string& name) {
    SceneObject* o = E().Find(name);
    if (!o) throw std::runtime_error("no object " + name);
    return *o;
  }
  bool Shown(const std::string& name) { return Obj(name).ActiveSelf(); }
  SceneObject& Rabbit() { return Obj("Rabbit"); }
  TutorialPlayer& Climber() { return *Rabbit().GetComponent<TutorialPlayer>(); }
  Vector2 At() { return Rabbit().Position(); }
  int Jumps() {
    const auto& counts = Rabbit().GetPart<Animator>()->TriggerCounts();
    const auto it = counts.find("Jump");
    return it == counts.end() ? 0 : it->second;
  }

  // Runs until the climber stands again, then a few frames for it to come to rest.
  void Settle() {
    for (int i = 0; i < 180 && !Climber().IsGrounded(); ++i) Frames(1);
    ASSERT_TRUE(Climber().IsGrounded());
    Frames(5);
  }
  // The first `n` lessons, each taught gesture followed by its landing.
  void Learn(int n) {
    for (int i = 0; i < n; ++i) {
      Make(kLessons[i]);
      Settle();
    }
  }

 private:
  std::unique_ptr<Simulator> sim_;
  long long frames_ = 0;
};

// ---- the script ----

struct LessonCase {
  Gesture taught;
  const char* hint;                   // shown while the lesson lasts (none for the blinking tap)
  std::vector<const char*> revealed;  // hidden until the taught gesture, shown after it
  std::vector<const char*> hidden;    // hidden by the taught gesture
  const char* landsOn;                // where the taught gesture brings the climber
};
void PrintTo(const LessonCase& c, std::ostream* out) { *out << NameOf(c.taught); }

class Lessons : public testing::TestWithParam<LessonCase> {};

TEST_P(Lessons, OnlyTheTaughtGestureActsAndLeadsToTheNextLesson) {
  const LessonCase& c = GetParam();
  Tutorial t;
  t.Learn(static_cast<int>(c.taught));
  const Vector2 before = t.At();
  const int jumps = t.Jumps();

  for (Gesture wrong : kLessons) {
    if (wrong == c.taught) continue;
    SCOPED_TRACE(NameOf(wrong));
    t.Make(wrong);
    t.Frames(30);
    EXPECT_TRUE(t.Climber().IsGrounded());
    EXPECT_EQ(t.Jumps(), jumps);
    EXPECT_FALSE(t.Rabbit().GetPart<Box>()->IsTrigger());
    EXPECT_FALSE(t.Climber().IsFadeOut());
    EXPECT_NEAR(t.At().x, before.x, 1e-3);
    EXPECT_NEAR(t.At().y, before.y, 1e-3);
    if (c.hint) {
      EXPECT_TRUE(t.Shown(c.hint));
    }
    for (const char* name : c.revealed) EXPECT_FALSE(t.Shown(name)) << name;
  }

  t.Make(c.taught);
  EXPECT_FALSE(t.Climber().IsGrounded());
  EXPECT_EQ(t.Jumps(), jumps + (c.taught == Gesture::Down ? 0 : 1));
  EXPECT_EQ(t.Rabbit().GetPart<Box>()->IsTrigger(), c.taught == Gesture::Down);
  t.Settle();
  for (const char* name : c.revealed) EXPECT_TRUE(t.Shown(name)) << name;
  for (const char* name : c.hidden) EXPECT_FALSE(t.Shown(name)) << name;
  // Standing on the platform: over its width, feet on its top.
  const Vector2 platform = t.Obj(c.landsOn).Position();
  EXPECT_LT(std::fabs(t.At().x - platform.x), 0.7f);
  EXPECT_NEAR(t.At().y, platform.y + 0.45f, 0.05f);
}

INSTANTIATE_TEST_SUITE_P(
    Tutorial, Lessons,
    testing::Values(
        LessonCase{Gesture::Right, "Finger Right", {"Scaffold 1", "Finger Left"}, {"Finger Right"},
                   "Scaffold"},
        LessonCase{Gesture::Left, "Finger Left", {"Scaffold 2"}, {"Finger Left"}, "Scaffold 1"},
        LessonCase{Gesture::Tap, nullptr, {"Finger Down"}, {"Finger Tap 1", "Finger Tap 2"},
                   "Scaffold 2"},
        LessonCase{Gesture::Down, "Finger Down", {"Fade Out"}, {"Finger Down"}, "Scaffold 1"}),
    CaseName());

// A lesson's gesture pressed and released in one frame (a quick flick, or a stalled frame) is
// still that gesture: it once measured from the release point and became a straight jump.
TEST(TutorialFlick, InOneFrameTeachesTheSwipe) {
  Tutorial t;
  t.E().GetInput().Press(kMiddle);
  t.E().GetInput().Release(kMiddle + Stroke(Gesture::Right));
  t.Frames(1);
  EXPECT_FALSE(t.Climber().IsGrounded());
  EXPECT_FALSE(t.Shown("Finger Right"));
  EXPECT_EQ(t.Jumps(), 1);
}

// While the fade runs no gesture is taught, and none stops it: a swipe released on the frame
// after the landing once kept the screen half black for ever.
class WrongGesture : public testing::TestWithParam<Gesture> {};

TEST_P(WrongGesture, DuringTheFadeChangesNothing) {
  Tutorial t;
  t.Learn(4);
  ASSERT_TRUE(t.Climber().IsFadeOut());
  ASSERT_LT(t.Climber().Alpha(), 0.6f);
  float last = t.Climber().Alpha();
  t.Press(kMiddle);
  EXPECT_GT(t.Climber().Alpha(), last);
  last = t.Climber().Alpha();
  t.Release(kMiddle + Stroke(GetParam()));
  EXPECT_GT(t.Climber().Alpha(), last);
  EXPECT_TRUE(t.Climber().IsGrounded()) << "no jump";
  for (int i = 0; i < 120 && t.E().ActiveSceneName() == "Tutorial"; ++i) {
    last = t.Climber().Alpha();
    t.Frames(1);
    if (t.E().ActiveSceneName() == "Tutorial" && last < 1.0f) {
      EXPECT_GT(t.Climber().Alpha(), last);
    }
  }
  EXPECT_NE(t.E().ActiveSceneName(), "Tutorial") << "the tutorial never ended";
  EXPECT_TRUE(t.E().GetPrefs().GetBool("tutorial", false));
}

INSTANTIATE_TEST_SUITE_P(Tutorial, WrongGesture,
                         testing::Values(Gesture::Right, Gesture::Left, Gesture::Down, Gesture::Tap),
                         CaseName());

TEST(TutorialTapHint, AlternatesEveryHalfSecondFirstPictureFirstAndHidesOnTheTap) {
  Tutorial t;
  t.Learn(1);
  t.Make(Gesture::Left);  // the blink starts in the frame of the left jump
  EXPECT_FALSE(t.Shown("Finger Tap 1"));
  EXPECT_FALSE(t.Shown("Finger Tap 2"));

  // Each change of the pictures: the frame it happened in and which picture shows.
  std::vector<std::pair<int, bool>> changes;
  bool first = false, second = false;
  for (int frame = 1; frame <= 160; ++frame) {
    t.Frames(1);
    const bool f1 = t.Shown("Finger Tap 1"), f2 = t.Shown("Finger Tap 2");
    if (f1 != first || f2 != second) changes.push_back({frame, f1});
    if (!changes.empty()) {
      ASSERT_NE(f1, f2) << frame;  // once begun, exactly one picture shows
    }
    first = f1;
    second = f2;
  }
  ASSERT_GE(changes.size(), 4u);
  // Frame 1 here is the left jump's second frame; the jump's own frame counted too.
  EXPECT_GE(changes[0].first + 1, 30);
  EXPECT_LE(changes[0].first + 1, 31);
  for (size_t i = 0; i < changes.size(); ++i) {
    EXPECT_EQ(changes[i].second, i % 2 == 0) << i;  // the first picture first, then in turns
    if (i > 0) {
      EXPECT_GE(changes[i].first - changes[i - 1].first, 30) << i;
      EXPECT_LE(changes[i].first - changes[i - 1].first, 31) << i;
    }
  }

  // A wrong swipe holds the blink as long as its lengths stay.
  t.Make(Gesture::Right);
  const bool held = t.Shown("Finger Tap 1");
  for (int i = 0; i < 90; ++i) {
    t.Frames(1);
    ASSERT_EQ(t.Shown("Finger Tap 1"), held) << i;
  }

  t.Make(Gesture::Tap);
  EXPECT_FALSE(t.Shown("Finger Tap 1"));
  EXPECT_FALSE(t.Shown("Finger Tap 2"));
  EXPECT_TRUE(t.Shown("Finger Down"));
  t.Frames(60);
  EXPECT_FALSE(t.Shown("Finger Tap 1"));
  EXPECT_FALSE(t.Shown("Finger Tap 2"));
}

TEST(TutorialDownSwipe, DoesNothingAtOrBelowTwo) {
  Tutorial t;
  t.Learn(3);
  // Put the climber on the ground, below the drop-through height.
  t.Rabbit().SetPosition({-1.0f, 1.1f});
  t.Frames(30);
  ASSERT_LE(t.At().y, 2.0f);
  ASSERT_TRUE(t.Climber().IsGrounded());

  t.Make(Gesture::Down);
  t.Frames(10);
  EXPECT_TRUE(t.Climber().IsGrounded());
  EXPECT_FALSE(t.Rabbit().GetPart<Box>()->IsTrigger());
  EXPECT_FALSE(t.Climber().IsFadeOut());
  EXPECT_TRUE(t.Shown("Finger Down"));
  EXPECT_FALSE(t.Shown("Fade Out"));

  // The same swipe above y = 2 is the lesson. A tap first replaces the lengths, which would
  // otherwise stay and act as soon as the climber is higher.
  t.Make(Gesture::Tap);
  t.Rabbit().SetPosition(t.Obj("Scaffold 1").Position() + Vector2{0.0f, 0.45f});
  t.Frames(30);
  ASSERT_NEAR(t.At().y, t.Obj("Scaffold 1").Position().y + 0.45f, 0.01f);
  t.Make(Gesture::Down);
  EXPECT_TRUE(t.Rabbit().GetPart<Box>()->IsTrigger());
  EXPECT_TRUE(t.Climber().IsFadeOut());
}

// ---- the end ----

InputScript LessonsScript() {
  std::ifstream in(fs::path(SKYHOP_TEST_DIR) / "game" / "scripts" / "tutorial_lessons.txt");
  return InputScript::Parse(in, kDt);
}

class TheEnd : public testing::TestWithParam<const char*> {};

TEST_P(TheEnd, StoresTheTutorialAndOpensTheChosenModeAboutOneSecondAfterTheDownSwipe) {
  const std::string mode = GetParam();
  Tutorial t(mode);
  const InputScript script = LessonsScript();
  const double downRelease = script.Events().back().time;
  t.Sim().SetScript(script);

  t.Sim().RunUntil(downRelease + 0.95);
  EXPECT_EQ(t.E().Loads(), std::vector<std::string>{"Tutorial"});
  EXPECT_TRUE(Unwritten(t.E().GetPrefs(), "tutorial"));
  EXPECT_TRUE(t.Shown("Fade Out"));
  EXPECT_GT(t.Climber().Alpha(), 0.9f);
  EXPECT_LT(t.Climber().Alpha(), 1.0f);
  EXPECT_EQ(t.Obj("Fade Out").GetPart<Image>()->GetColor(), (Color{0.0f, 0.0f, 0.0f, t.Climber().Alpha()}));

  t.Sim().RunUntil(downRelease + 1.1);
  EXPECT_EQ(t.E().Loads(), (std::vector<std::string>{"Tutorial", mode}));
  EXPECT_EQ(t.E().ActiveSceneName(), mode);
  EXPECT_TRUE(t.E().GetPrefs().GetBool("tutorial", false));
}

INSTANTIATE_TEST_SUITE_P(Tutorial, TheEnd, testing::Values("TimeAttack", "EndLess"),
                         CaseName());

// The Tutorial scene with an eagle ("Mob", inactive) added, in a folder of its own.
class ScenesWithEagle {
 public:
  ScenesWithEagle() {
    std::string pattern = (fs::temp_directory_path() / "skyhop-tutorial-XXXXXX").string();
    dir_ = mkdtemp(pattern.data());
    json scene = json::parse(std::ifstream(Simulator::ProjectDir() / "scenes" / "Tutorial.json"));
    scene["objects"].push_back({{"name", "Eagle"},
                                {"tag", "Mob"},
                                {"active", false},
                                {"box", {{"size", {0.5, 0.5}}, {"trigger", true}}}});
    std::ofstream(dir_ / "Tutorial.json") << scene.dump(1);
  }
  ~ScenesWithEagle() {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  std::string Dir() const { return dir_.string(); }

 private:
  fs::path dir_;
};

enum class Ending { Hit, Capture };
void PrintTo(Ending e, std::ostream* out) { *out << (e == Ending::Hit ? "Hit" : "Capture"); }

class RunEnds : public testing::TestWithParam<Ending> {};

TEST_P(RunEnds, DuringTheFadeStopsItAndLeavesTheTutorialUnwritten) {
  ScenesWithEagle scenes;
  Tutorial t("TimeAttack", scenes.Dir());
  t.Learn(4);
  ASSERT_TRUE(t.Climber().IsFadeOut());

  if (GetParam() == Ending::Hit) {
    SceneObject& eagle = t.Obj("Eagle");
    eagle.SetPosition(t.At());
    eagle.SetActive(true);
    for (int i = 0; i < 5 && !t.Climber().TouchedMob(); ++i) t.Frames(1);
    ASSERT_TRUE(t.Climber().TouchedMob());
    EXPECT_EQ(t.Climber().Gravity(), TAPlayerController::kHitGravity);
  } else {
    t.E().Call("TutorialPlayer", "CatchPlayer", "");
    EXPECT_EQ(t.Climber().Gravity(), TutorialPlayer::kCaughtGravity);
    EXPECT_EQ(t.Rabbit().GetPart<Box>()->Offset(), (Vector2{0.0f, 0.0f}));
    EXPECT_FALSE(t.Rabbit().GetPart<Box>()->Enabled());
    EXPECT_EQ(t.Rabbit().GetPart<Body>()->Type(), BodyType::Static);
  }
  const float stopped = t.Climber().Alpha();
  EXPECT_TRUE(t.Climber().IsGameOver());
  EXPECT_FALSE(t.Climber().IsReady());
  // No pause controls and no wait: the camera's finish has begun.
  auto& camera = *t.Obj("Main Camera").GetComponent<TACameraController>();
  EXPECT_TRUE(camera.IsReady());
  if (GetParam() == Ending::Hit) {
    EXPECT_EQ(camera.High(), RoundHalfEven(t.At().y + 2.0f));
  }

  t.Frames(180);
  EXPECT_EQ(t.Climber().Alpha(), stopped);
  EXPECT_EQ(t.E().Loads(), std::vector<std::string>{"Tutorial"});
  EXPECT_TRUE(Unwritten(t.E().GetPrefs(), "tutorial"));
  // The finish ends on the result panel, with the hints gone; no mode's best score is touched.
  EXPECT_TRUE(t.Shown("Result Panel"));
  EXPECT_FALSE(t.Shown("Hints"));
  EXPECT_EQ(t.E().GetPrefs().GetInt("TABestScore", -1), -1);
}

INSTANTIATE_TEST_SUITE_P(Tutorial, RunEnds, testing::Values(Ending::Hit, Ending::Capture),
                         CaseName());

}  // namespace
}  // namespace sky::test
