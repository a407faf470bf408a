/*
 * Routes pointer events to buttons, sliders and input fields. A press stores the control that
 * HitTest finds in pressed_, moves and the release act on that stored control wherever the pointer
 * is, and the release clears it. focused_ outlives the release and changes with a later press or a
 * direct call. Both are plain pointers to objects owned elsewhere, so Forget or Clear must be
 * called before such an object goes away.
 */
#include "platform/ui/canvas_input.h"

#include "platform/scene/scene_object.h"
#include "platform/input/input.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/input_field.h"
#include "platform/ui/screen_rect.h"
#include "platform/ui/slider.h"

namespace sky {

SceneObject* CanvasInput::HitTest(const std::vector<SceneObject*>& canvas, Vector2 pointer,
                                  Vector2 screen) {
  // Off the stage only whole-screen overlays are there to be hit.
  const bool onStage = ScreenRect::Stage(screen).Contains(pointer);
  // Walks backwards because later objects are drawn on top: the first blocking hit is the visible
  // one.
  for (auto it = canvas.rbegin(); it != canvas.rend(); ++it) {
    SceneObject& o = **it;
    if (!o.GetPart<ScreenRect>() || !o.ActiveInHierarchy()) continue;
    if (!onStage && !o.GetPart<ScreenRect>()->Fill()) continue;
    // A button that is not interactable is no control, but with an Image it still blocks and the
    // result is null.
    const bool control = (o.GetPart<Button>() && o.GetPart<Button>()->Interactable()) || o.GetPart<Slider>() || o.GetPart<InputField>();
    const bool blocks = control || o.GetPart<Image>();  // panels catch presses meant for what is behind
    if (blocks && ScreenRect::Resolve(o, screen).Contains(pointer)) return control ? &o : nullptr;
  }
  return nullptr;
}

void CanvasInput::Handle(const PointerEvent& event, const std::vector<SceneObject*>& canvas,
                         const Invoke& click) {
  switch (event.kind) {
    case PointerEvent::Kind::Press:
      Press(canvas, event.position);
      if (pressed_ && pressed_->GetPart<Button>()) pressed_->GetPart<Button>()->SetPressed(true);
      // Moves a slider to the pressed point at once, without waiting for a move event.
      Drag(event.position);
      break;
    case PointerEvent::Kind::Move: Drag(event.position); break;
    case PointerEvent::Kind::Release: Release(event.position, click); break;
  }
}

// A slider follows the pointer held on it, and takes the release's position too.
void CanvasInput::Drag(Vector2 pointer) {
  if (!pressed_ || !pressed_->GetPart<Slider>()) return;
  const PixelRect r = ScreenRect::Resolve(*pressed_, screen_);
  if (r.w > 0) pressed_->GetPart<Slider>()->DragTo(Slider::FractionAt(pointer.x, r.x, r.w, r.h));
}

void CanvasInput::Release(Vector2 pointer, const Invoke& click) {
  SceneObject* control = pressed_;
  if (!control) return;
  Drag(pointer);
  // Cleared before the clicks run, so code called from them finds no control held.
  pressed_ = nullptr;
  if (!control->GetPart<Button>()) return;
  control->GetPart<Button>()->SetPressed(false);
  const PixelRect r = ScreenRect::Resolve(*control, screen_);
  // Checked again, since the button may have been disabled while it was held.
  if (!r.Contains(pointer) || !control->GetPart<Button>()->Interactable()) return;
  // A click may change the button's own bindings (a screen that rebinds itself).
  const std::vector<Binding> bindings = control->GetPart<Button>()->OnClick();
  // Works on the copy and no longer touches control, so a click may remove the button's object.
  for (const Binding& b : bindings) click(b);
}

void CanvasInput::Press(const std::vector<SceneObject*>& canvas, Vector2 pointer) {
  SceneObject* hit = HitTest(canvas, pointer, screen_);
  pressed_ = hit;
  if (focused_ && focused_ != hit) Focus(nullptr);
  if (hit && hit->GetPart<InputField>()) Focus(hit);
}

void CanvasInput::Focus(SceneObject* field) {
  // The old field ends its edit before focused_ changes, so its end notifier still sees it as the
  // focused one.
  if (focused_ && focused_->GetPart<InputField>()) focused_->GetPart<InputField>()->EndEdit();
  focused_ = field;
  if (field && field->GetPart<InputField>()) field->GetPart<InputField>()->Focus();
}

// Compares addresses only: the object's parts are not touched and no end of edit is announced.
void CanvasInput::Forget(const SceneObject& object) {
  if (pressed_ == &object) pressed_ = nullptr;
  if (focused_ == &object) focused_ = nullptr;
}

void CanvasInput::Clear() {
  pressed_ = nullptr;
  focused_ = nullptr;
}

}  // namespace sky
