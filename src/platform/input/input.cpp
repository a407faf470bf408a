#include "platform/input/input.h"

namespace sky {

void Input::Press(Vector2 position) {
  if (observer_) observer_({ReplayEvent::Kind::Press, position});
  position_ = position;
  pressed_ = true;
  held_ = true;
}

void Input::Move(Vector2 position) {
  if (observer_) observer_({ReplayEvent::Kind::Move, position});
  position_ = position;
}

void Input::Release(Vector2 position) {
  if (observer_) observer_({ReplayEvent::Kind::Release, position});
  position_ = position;
  if (!held_) return;
  released_ = true;
  held_ = false;
}

void Input::EndFrame() {
  pressed_ = false;
  released_ = false;
  withheld_ = false;
}

}  // namespace sky
