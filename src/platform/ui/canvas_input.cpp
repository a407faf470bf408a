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
  for (auto it = canvas.rbegin(); it != canvas.rend(); ++it) {
    SceneObject& o = **it;
    if (!o.rect || !o.ActiveInHierarchy()) continue;
    if (!onStage && !o.rect->Fill()) continue;
    const bool control = (o.button && o.button->Interactable()) || o.slider || o.inputField;
    const bool blocks = control || o.image;  // panels catch presses meant for what is behind
    if (blocks && ScreenRect::Resolve(o, screen).Contains(pointer)) return control ? &o : nullptr;
  }
  return nullptr;
}

void CanvasInput::Handle(const PointerEvent& event, const std::vector<SceneObject*>& canvas,
                         const Invoke& click) {
  switch (event.kind) {
    case PointerEvent::Kind::Press:
      Press(canvas, event.position);
      if (pressed_ && pressed_->button) pressed_->button->SetPressed(true);
      Drag(event.position);
      break;
    case PointerEvent::Kind::Move: Drag(event.position); break;
    case PointerEvent::Kind::Release: Release(event.position, click); break;
  }
}

// A slider follows the pointer held on it, and takes the release's position too.
void CanvasInput::Drag(Vector2 pointer) {
  if (!pressed_ || !pressed_->slider) return;
  const PixelRect r = ScreenRect::Resolve(*pressed_, screen_);
  if (r.w > 0) pressed_->slider->DragTo(Slider::FractionAt(pointer.x, r.x, r.w, r.h));
}

void CanvasInput::Release(Vector2 pointer, const Invoke& click) {
  SceneObject* control = pressed_;
  if (!control) return;
  Drag(pointer);
  pressed_ = nullptr;
  if (!control->button) return;
  control->button->SetPressed(false);
  const PixelRect r = ScreenRect::Resolve(*control, screen_);
  if (!r.Contains(pointer) || !control->button->Interactable()) return;
  // A click may change the button's own bindings (a screen that rebinds itself).
  const std::vector<Binding> bindings = control->button->OnClick();
  for (const Binding& b : bindings) click(b);
}

void CanvasInput::Press(const std::vector<SceneObject*>& canvas, Vector2 pointer) {
  SceneObject* hit = HitTest(canvas, pointer, screen_);
  pressed_ = hit;
  if (focused_ && focused_ != hit) Focus(nullptr);
  if (hit && hit->inputField) Focus(hit);
}

void CanvasInput::Focus(SceneObject* field) {
  if (focused_ && focused_->inputField) focused_->inputField->EndEdit();
  focused_ = field;
  if (field && field->inputField) field->inputField->Focus();
}

void CanvasInput::Forget(const SceneObject& object) {
  if (pressed_ == &object) pressed_ = nullptr;
  if (focused_ == &object) focused_ = nullptr;
}

void CanvasInput::Clear() {
  pressed_ = nullptr;
  focused_ = nullptr;
}

}  // namespace sky
