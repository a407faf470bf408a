/*
 * Marks platforms that enter the area; objects with other tags stay unchanged.
 */
#include "climb/scaffold_senser.h"

#include "shell/names.h"

namespace sky {

void ScaffoldSenser::OnTriggerEnter(SceneObject& other) {
  if (other.CompareTag(names::kScaffoldTag)) other.SetTag(names::kScoreTag);
}

}  // namespace sky
