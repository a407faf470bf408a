#pragma once

#include "platform/scene/component.h"

namespace sky {

// The result panel's small button that keeps the run just played: it copies the newest replay
// to a kept file of its own in the data folder, and says so on its text.
class KeepRunButton : public Component {
 public:
  static constexpr const char* kKept = "保存済み";
  static constexpr const char* kNothing = "なし";

  void Describe(Fields& f) override;
  void KeepRun();
};

}  // namespace sky
