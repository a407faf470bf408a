/*
 * Ties SDL's text input to the engine's focused field. Sync starts or stops text input as that
 * focus comes and goes, and Handle turns SDL's events into edits of the field. The composition
 * kept between events decides whether editing keys act here.
 */
#include "platform/sdl/field_editor.h"

#include "platform/scene/engine.h"
#include "platform/scene/scene_object.h"
#include "platform/sdl/pointer_mapper.h"
#include "platform/ui/input_field.h"
#include "platform/ui/screen_rect.h"

namespace sky {

void FieldEditor::Sync(const PointerMapper& mapper) {
  SceneObject* field = engine_.FocusedField();
  const bool want = field && field->GetPart<InputField>() && field->GetPart<ScreenRect>();
  // Set on every call while a field is focused, not only on a change, so the area follows a field
  // that moves.
  if (want) {
    const PixelRect r = ScreenRect::Resolve(*field, engine_.Config().screen);
    const Letterbox w = mapper.ToWindow(r.x, r.y, r.w, r.h);
    SDL_Rect area{static_cast<int>(w.x), static_cast<int>(w.y), static_cast<int>(w.w), static_cast<int>(w.h)};
    SDL_SetTextInputRect(&area);
  }
  if (want == active_) return;
  active_ = want;
  composition_.clear();
  if (want) SDL_StartTextInput();
  else SDL_StopTextInput();
}

bool FieldEditor::Handle(const SDL_Event& event) {
  SceneObject* field = engine_.FocusedField();
  InputField* input = field ? field->GetPart<InputField>() : nullptr;
  switch (event.type) {
    case SDL_TEXTINPUT:
      composition_.clear();
      if (input) input->Type(event.text.text);
      return true;
    case SDL_TEXTEDITING:
      composition_ = event.edit.text;
      return true;
    case SDL_TEXTEDITING_EXT:
      // Long compositions arrive in memory the receiver frees.
      composition_ = event.editExt.text ? event.editExt.text : "";
      SDL_free(event.editExt.text);
      return true;
    case SDL_KEYDOWN:
      // HandleKey uses the focused field without a null check, so it must only run once this test
      // has passed.
      return input && HandleKey(event.key.keysym.sym);
    default:
      return false;
  }
}

bool FieldEditor::HandleKey(SDL_Keycode key) {
  // While composing, the input method owns these keys.
  if (!composition_.empty()) return false;
  switch (key) {
    case SDLK_BACKSPACE:
      engine_.FocusedField()->GetPart<InputField>()->Backspace();
      return true;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
    case SDLK_ESCAPE:
      // Only the focus is dropped here; SDL's text input stops at the next Sync, which finds no
      // field.
      engine_.Focus(nullptr);
      return true;
    default:
      return false;
  }
}

}  // namespace sky
