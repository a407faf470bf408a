#pragma once
#include <cstdint>
#include <string>

#include "platform/scene/scene_object.h"
#include "platform/gfx/animator.h"
#include "platform/ui/text.h"

// What the menu's screens do with the objects the scene gives them. A field the scene leaves
// unset is skipped, so a screen works with as much of its scene as there is.
namespace sky::menu {

inline void Show(SceneObject* obj, bool shown) {
  if (obj) obj->SetActive(shown);
}

inline Animator* AnimatorOf(SceneObject* obj) { return obj ? obj->GetPart<Animator>() : nullptr; }

inline Text* TextOf(SceneObject* obj) { return obj ? obj->GetPart<Text>() : nullptr; }

inline void SetParam(Animator* animator, const char* name, bool value) {
  if (animator) animator->SetBool(name, value);
}

inline void SetScore(Text* text, int32_t score) {
  if (text) text->SetValue(std::to_string(score));
}

}  // namespace sky::menu
