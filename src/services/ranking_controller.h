#pragma once

#include "platform/core/component.h"

namespace sky {

// The cloud leaderboard. The two class-wide flags mark a board as fetched in this run and
// still current.
class RankingController : public Component {
 public:
  static bool GetTARanking() { return alreadyLoadedTA; }
  static bool GetELRanking() { return alreadyLoadedEL; }
  void SetTARanking() { alreadyLoadedTA = false; }
  void SetELRanking() { alreadyLoadedEL = false; }

  static bool alreadyLoadedTA;
  static bool alreadyLoadedEL;
};

}  // namespace sky
