#pragma once
#include <cstdint>

#include "platform/core/component.h"

namespace sky {

// The menu's character selection. The chosen climber outlives scene changes as a class-wide
// value: 1 = rabbit, 2 = squirrel.
class MenuController : public Component {
 public:
  static int32_t GetCharactorNum() { return charactorNum; }

  void Describe(Fields& f) override;
  void SelectRabbit();
  void SelecteSquirrel();

  static int32_t charactorNum;
};

}  // namespace sky
