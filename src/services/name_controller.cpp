#include "services/name_controller.h"

#include "platform/base/player_name.h"
#include "platform/prefs/prefs.h"
#include "platform/ui/input_field.h"
#include "platform/ui/text.h"
#include "services/ranking_controller.h"
#include "shell/pref_keys.h"

namespace sky {

void NameController::Describe(Fields& f) {
  f.Object("name1Obj", name1Obj);
  f.Object("name2Obj", name2Obj);
  f.Object("rankingControllerObj", rankingControllerObj);
  f.Operation("ChangeName", [this] { ChangeName(); });
  f.Operation("EditName", [this] { EditName(); });
}

void NameController::Start() {
  inputText = Object().GetPart<InputField>();
  name1 = name1Obj->GetPart<Text>();
  name2 = name2Obj->GetPart<Text>();
  const std::string stored = GetPrefs().GetString(keys::kMyName, "");
  // The field starts from the stored name too, so an edit that changes nothing keeps it.
  inputText->SetValue(stored);
  name1->SetValue(stored);
  name2->SetValue(stored);
}

void NameController::ChangeName() {
  name1->SetValue(inputText->Value());
  name2->SetValue(inputText->Value());
}

void NameController::EditName() {
  // The name is saved as the store takes it (printable, trimmed, not blank); a name with nothing
  // left becomes the default one. The name texts follow the field, as they do when typing.
  std::string name = PlayerName::Clean(inputText->Value(), kMaxCharacters);
  if (name.empty()) name = RankingController::kNoName;
  if (name != inputText->Value()) {
    inputText->SetValue(name);
    ChangeName();
  }
  GetPrefs().SetString(keys::kMyName, inputText->Value());
  rankingControllerObj->GetComponent<RankingController>()->ChangeMyName(inputText->Value());
}

}  // namespace sky
