#pragma once
#include <functional>
#include <vector>

#include "platform/base/vector2.h"

namespace sky {

class SceneObject;
struct Binding;
struct ReplayEvent;
using PointerEvent = ReplayEvent;

// The primary pointer over the screen-space controls, event by event in the order they came. A
// press is hit-tested
// against the active canvas objects, last drawn first; an image without a control (a panel)
// catches the press. A button runs its bindings when a press that began on it is released on
// it; a slider follows a held pointer; a press on an input field focuses it and a press
// elsewhere ends its edit. The press still reaches the game as a press.
class CanvasInput {
 public:
  using Invoke = std::function<void(const Binding&)>;

  explicit CanvasInput(Vector2 screen) : screen_(screen) {}

  // One pointer event. `canvas`: the active canvas objects in draw order (later ones are drawn
  // over earlier ones), as they are when the event is handled (a click may change them).
  void Handle(const PointerEvent& event, const std::vector<SceneObject*>& canvas, const Invoke& click);

  // The control under a press, the focused input field.
  SceneObject* Pressed() const { return pressed_; }
  SceneObject* Focused() const { return focused_; }
  void Focus(SceneObject* field);
  // An object that goes away or is deactivated is neither pressed nor focused any more.
  void Forget(const SceneObject& object);
  // A new scene: nothing is pressed or focused.
  void Clear();

  // The control under `pointer`, or null when none is or a panel covers it.
  static SceneObject* HitTest(const std::vector<SceneObject*>& canvas, Vector2 pointer,
                              Vector2 screen);

 private:
  void Press(const std::vector<SceneObject*>& canvas, Vector2 pointer);
  void Drag(Vector2 pointer);
  void Release(Vector2 pointer, const Invoke& click);

  Vector2 screen_;
  SceneObject* pressed_ = nullptr;
  SceneObject* focused_ = nullptr;
};

}  // namespace sky
