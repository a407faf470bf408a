#pragma once
#include "platform/scene/component.h"

namespace sky {

// The Endless scenery's figures as a chain: the slug walks along the ground from scene start;
// when it is through, the ant appears and walks; when the ant is through, the squirrel. A
// shooting star falls once from scene start. Nothing here looks at the climber.
class ELMobController : public Component {
 public:
  static constexpr float kSlugEnd = -4.0f;
  static constexpr float kAntEnd = -5.0f;
  static constexpr float kSquirrelEnd = -5.0f;
  static constexpr float kStarEnd = 7.0f;
  static constexpr Vector2 kSlugSpeed{-0.5f, 0.0f};
  static constexpr Vector2 kAntSpeed{-1.0f, 0.0f};
  static constexpr Vector2 kSquirrelSpeed{-1.0f, 0.0f};
  static constexpr Vector2 kStarSpeed{1.0f, -0.5f};

  void Describe(Fields& f) override;
  void Start() override;
  void Update() override;

  bool IsSlug() const { return isSlug; }
  bool IsAnt() const { return isAnt; }
  bool IsSquirrel() const { return isSquirrel; }

 private:
  // The per-frame movers, in the order Update() calls them; each hands over to the next figure
  // in the frame in which its own walk ends.
  void MoveSlug();
  void MoveAnt();
  void MoveSquirrel();
  void MoveStar();

  SceneObject* slugObj = nullptr;
  SceneObject* antObj = nullptr;
  SceneObject* squirrelObj = nullptr;
  SceneObject* starObj = nullptr;
  Vector2 slugPos;
  Vector2 antPos;
  Vector2 squirrelPos;
  Vector2 starPos;
  bool isSlug = false;  // the slug has finished its walk
  bool isAnt = false;
  bool isSquirrel = false;
};

}  // namespace sky
