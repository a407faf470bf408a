/*
 * Turns pointer feeds into the frame's event list, its pressed and released edges, and a held
 * state that lasts across frames. EndFrame also lifts the withholding, so it must come after the
 * game has read the frame.
 */
#include "platform/input/input.h"

namespace sky {

const std::vector<PointerEvent>& Input::Events() const {
  static const std::vector<PointerEvent> kNone;
  return withheld_ ? kNone : events_;
}

void Input::Press(Vector2 position) {
  if (observer_) observer_({ReplayEvent::Kind::Press, position});
  position_ = position;
  pressed_ = true;
  held_ = true;
  events_.push_back({PointerEvent::Kind::Press, position});
}

void Input::Move(Vector2 position) {
  if (observer_) observer_({ReplayEvent::Kind::Move, position});
  position_ = position;
  events_.push_back({PointerEvent::Kind::Move, position});
}

void Input::Release(Vector2 position) {
  if (observer_) observer_({ReplayEvent::Kind::Release, position});
  position_ = position;
  // The observer and the position have already taken this release; without a press it makes no
  // edge or event.
  if (!held_) return;
  released_ = true;
  held_ = false;
  events_.push_back({PointerEvent::Kind::Release, position});
}

void Input::EndFrame() {
  pressed_ = false;
  released_ = false;
  withheld_ = false;
  events_.clear();
}

}  // namespace sky
