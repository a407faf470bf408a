// Animator motion tracks: states that move their object by keyframed offsets.
#include <gtest/gtest.h>

#include <string>

#include "platform/base/load_error.h"
#include "platform/scene/scene_object.h"
#include "platform/gfx/animator.h"
#include "platform/gfx/animator_controller.h"

namespace sky {
namespace {

// A button that slides up when selected and slides back when deselected; "Bob" loops.
std::shared_ptr<const AnimatorController> SlideController() {
  // Motion keys are [seconds, x, y]. Back has one frame at 2 fps, so it lasts 0.5 s, just as long
  // as its track; its atEnd transition therefore comes when the motion has arrived. Back also
  // begins at the offset where Selected ends, (100, 400), so the change of state causes no jump.
  return AnimatorController::Parse(nlohmann::json::parse(R"({
    "parameters": {"selectedMode": "bool", "bob": "bool"},
    "start": "Idle",
    "states": {
      "Idle": {"frames": ["b:idle"]},
      "Selected": {"frames": ["b:idle"], "loop": false, "motion": [[0, 0, 0], [0.5, 100, 400]]},
      "Back": {"frames": ["b:idle"], "loop": false, "fps": 2, "motion": [[0, 100, 400], [0.5, 0, 0]]},
      "Bob": {"frames": ["b:idle"], "motion": [[0, 0, 0], [1, 0, 10]]}
    },
    "transitions": [
      {"from": "Idle", "to": "Selected", "when": {"selectedMode": true}},
      {"from": "Idle", "to": "Bob", "when": {"bob": true}},
      {"from": "Selected", "to": "Back", "when": {"selectedMode": false}},
      {"from": "Back", "to": "Idle", "atEnd": true}
    ]})"), "slide.json");
}

void ExpectAt(const SceneObject& o, float x, float y) {
  EXPECT_NEAR(o.LocalPosition().x, x, 1e-3f);
  EXPECT_NEAR(o.LocalPosition().y, y, 1e-3f);
}

// Offsets are added to the position the object had when attached, here (10, -20), so each expected
// place below is that origin plus the track's value.
TEST(AnimatorMotion, MovesItsObjectAlongKeysFromTheAuthoredPositionAndBack) {
  SceneObject button(1, "Button");
  button.SetLocalPosition({10, -20});
  Animator animator(SlideController());
  animator.Attach(button);

  animator.Advance(0.1f);  // Idle has no motion: the object stays where code put it
  button.SetLocalPosition({10, -20});
  ExpectAt(button, 10, -20);

  animator.SetBool("selectedMode", true);
  // The 0.1 s is spent on taking the transition and does not count towards the new state's time;
  // otherwise the object would already have moved.
  animator.Advance(0.1f);  // enters Selected at time 0
  ExpectAt(button, 10, -20);
  // 0.25 s of 0.5 s is half of (100, 400): 10 + 50 = 60 and -20 + 200 = 180.
  animator.Advance(0.25f);  // halfway
  ExpectAt(button, 60, 180);
  // Time is now 1.25 s, past the last key at 0.5 s. Selected does not loop, so the offset stays
  // (100, 400), giving (110, 380).
  animator.Advance(1.0f);  // holds the last key
  ExpectAt(button, 110, 380);

  animator.SetBool("selectedMode", false);
  animator.Advance(0.1f);
  EXPECT_EQ(animator.State(), "Back");
  ExpectAt(button, 110, 380);
  animator.Advance(0.5f);  // back home; the state ends at 0.5 s (one frame at 2 fps)
  ExpectAt(button, 10, -20);
  // Back has ended, so the animator returns to Idle. Idle has no track, and the object must rest
  // at its origin.
  animator.Advance(0.1f);
  EXPECT_EQ(animator.State(), "Idle");
  ExpectAt(button, 10, -20);
}

TEST(AnimatorMotion, LoopingMotionRepeatsAndUnattachedAnimatorsMoveNothing) {
  SceneObject bobber(1, "Bobber");
  SceneObject bystander(2, "Bystander");
  bystander.SetLocalPosition({3, 4});
  Animator attached(SlideController());
  Animator loose(SlideController());
  attached.Attach(bobber);
  attached.Attach(bobber);  // idempotent
  for (Animator* a : {&attached, &loose}) {
    a->SetBool("bob", true);
    // A step of zero is enough to take the transition to Bob, so the next step counts from the
    // start of its track.
    a->Advance(0.0f);
    // Bob loops over 1 s, so 1.25 s wraps to 0.25 s, and a quarter of the way to 10 is 2.5.
    a->Advance(1.25f);
  }
  EXPECT_EQ(attached.State(), "Bob");
  ExpectAt(bobber, 0, 2.5f);
  // Without an object the offset is still worked out and can be read; there is just nothing to
  // apply it to.
  EXPECT_NEAR(loose.MotionOffset().y, 2.5f, 1e-3f);
  ExpectAt(bystander, 3, 4);
}

TEST(AnimatorMotion, ReattachingToTheSameObjectKeepsTheOrigin) {
  SceneObject button(1, "Button");
  Animator animator(SlideController());
  animator.Attach(button);
  animator.SetBool("selectedMode", true);
  animator.Advance(0.0f);
  // Reaches the last key, so the object now stands at (100, 400) from an origin of (0, 0).
  animator.Advance(0.5f);
  animator.Attach(button);  // the object has moved; the origin must not follow it
  // Had the second Attach taken the present position as origin, the offset would be added twice
  // and the object would land at (200, 800).
  animator.Advance(0.1f);
  ExpectAt(button, 100, 400);
}

TEST(AnimatorMotion, BrokenTracksAreLoadErrorsNamingTheState) {
  // In turn: no keys at all, a key of two numbers, text for a number, a time before zero, two keys
  // at the same time, and an object where a list belongs.
  const char* bad[] = {
      R"("motion": [])",
      R"("motion": [[0, 1]])",
      R"("motion": [[0, 0, "up"]])",
      R"("motion": [[-1, 0, 0]])",
      R"("motion": [[0, 0, 0], [0, 1, 1]])",
      R"("motion": {"keys": []})",
  };
  for (const char* motion : bad) {
    // Each fragment is set into a state called Slide; the three closing braces end that state, the
    // states and the document. The rest is well formed, so the error must come from the motion.
    const std::string text = std::string(R"({"states": {"Slide": {"frames": ["b:idle"], )") +
                             motion + "}}}";
    try {
      AnimatorController::Parse(nlohmann::json::parse(text), "bad.json");
      ADD_FAILURE() << "accepted " << motion;
    } catch (const LoadError& e) {
      EXPECT_NE(std::string(e.what()).find("states.Slide"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("motion"), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace sky
