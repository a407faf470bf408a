#pragma once
#include <string>

#include <SDL.h>

namespace sky {

class Engine;
class PointerMapper;

// Typing into the focused input field: SDL's text input runs only while a field has the
// focus; committed text is typed into it (the field keeps its character limit), an input
// method's composition is shown until it commits, Backspace deletes, Return or Escape ends
// the edit.
class FieldEditor {
 public:
  explicit FieldEditor(Engine& engine) : engine_(engine) {}

  // After each frame: starts or stops text input as the focus changed, and tells the input
  // method where the field is.
  void Sync(const PointerMapper& mapper);
  // True when the event was about typing and has been used.
  bool Handle(const SDL_Event& event);
  const std::string& Composition() const { return composition_; }
  bool Active() const { return active_; }

 private:
  bool HandleKey(SDL_Keycode key);

  Engine& engine_;
  bool active_ = false;
  std::string composition_;
};

}  // namespace sky
