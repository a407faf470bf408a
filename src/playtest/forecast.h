#pragma once
// A look ahead at a running climb, frame by frame, as the engine will run it: which frames have
// physics steps, how the small enemies ride with the view and fly across it, how the big ones
// cross, how the view follows a landing, and where the climber goes after a gesture (its jump
// under the climber's own force, a landing on a platform from above, a drop-through). Futures
// that depend on random draws (enemies not yet spawned) are left out; a new enemy enters at the
// view's side and needs well over a second to reach a lane.
#include <vector>

#include "playtest/gesture.h"
#include "playtest/step_clock.h"
#include "platform/base/vector2.h"

namespace sky {
class Engine;
class SceneObject;
}

namespace sky::playtest {

// An axis-aligned box by its centre and half extents.
struct Rect {
  Vector2 centre;
  Vector2 half;
  bool Overlaps(const Rect& other, float margin) const;
};

class Forecast {
 public:
  // What a gesture leads to.
  struct Path {
    int hitFrame = -1;     // the first frame in which the climber would touch an enemy; -1: none
    bool landed = false;   // the climber stands again within the frames looked at
    float landY = 0.0f;    // the height it stands at then
    int landFrame = -1;
  };

  // Which enemies the paths must keep clear of: every one, or only those that can end the run
  // (a small one the climber reacts to, a big one while no carrot is there for it to take).
  enum class Enemies { All, RunEnding };

  // The state of the world after the last frame; `clock` has been kept along the frames run.
  Forecast(Engine& engine, SceneObject& climber, StepClock clock, float dt,
           Enemies which = Enemies::All);

  // One gesture of a plan: made `wait` frames after the climber has come to stand (the press
  // in the next frame, the release in the one after).
  struct Move {
    Gesture gesture;
    int wait;
  };

  // Follows the climber through the moves of `plan`, until `after` frames past the last
  // landing or `frames` frames in all. A plan of Gesture::None only stands.
  Path Follow(const std::vector<Move>& plan, int after, int frames, float margin) const;

 private:
  struct Enemy {
    Vector2 local;       // position relative to the anchor (small) or the world (big)
    Vector2 anchor;      // the anchor's place relative to the view; rides with it (small only)
    bool ridesView;
    float velocityX;
    float limitX;        // flight ends once the position reaches it
    Vector2 boxOffset;
    Vector2 half;
  };
  struct Climber {
    Vector2 pos;
    Vector2 velocity;
    bool airborne = false;
    bool passThrough = false;   // dropping: no contacts until it has left its platform
    int leaving = -1;           // the platform it drops through
  };

  Rect EnemyRect(const Enemy& e, float viewY) const;
  Rect ClimberRect(const Climber& c) const;
  // One physics step of the climber; returns the platform it has landed on, or -1.
  int Step(Climber& c) const;
  void FollowView(float& cameraPos, float high) const;

  float dt_;
  StepClock clock_;
  std::vector<Enemy> enemies_;
  std::vector<Rect> supports_;  // platform and ground boxes the climber can land on
  int standingOn_ = -1;
  Climber climber_;
  Vector2 climberOffset_;
  Vector2 climberHalf_;
  float wallX_;                 // the climber's centre stays within +-wallX_
  float cameraPos_;
  float high_;
  bool viewStopped_;
};

}  // namespace sky::playtest
