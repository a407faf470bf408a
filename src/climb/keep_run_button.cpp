/*
 * Copies the last replay to a kept file when the button's operation fires, logs the result, and
 * shows it on the object's text if it has one.
 */
#include "climb/keep_run_button.h"

#include "platform/scene/engine.h"
#include "platform/prefs/prefs.h"
#include "platform/replay/replay_files.h"
#include "platform/ui/text.h"

namespace sky {

void KeepRunButton::Describe(Fields& f) { f.Operation("KeepRun", [this] { KeepRun(); }); }

void KeepRunButton::KeepRun() {
  const auto kept = ReplayFiles(GetPrefs().Dir()).KeepLast();
  GetEngine().GetLog().Log(kept ? "replay kept: " + kept->string() : "replay: no run to keep");
  if (Object().GetPart<Text>()) Object().GetPart<Text>()->SetValue(kept ? kKept : kNothing);
}

}  // namespace sky
