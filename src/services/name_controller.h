#pragma once
#include <cstddef>

#include "platform/scene/component.h"

namespace sky {

class InputField;
class RankingController;
class Text;

// The player's name field in the menu's settings: shows the stored name, mirrors the field
// into the two name texts while typing, and commits the name to both leaderboard records when
// the edit ends.
class NameController : public Component {
 public:
  void Describe(Fields& f) override;
  void Start() override;

  void ChangeName();
  void EditName();

  // What a board's name holds (the field's limit, and the store's).
  static constexpr size_t kMaxCharacters = 10;

 private:
  SceneObject* name1Obj = nullptr;
  SceneObject* name2Obj = nullptr;
  SceneObject* rankingControllerObj = nullptr;

  InputField* inputText = nullptr;
  Text* name1 = nullptr;
  Text* name2 = nullptr;
};

}  // namespace sky
