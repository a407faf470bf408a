#include "services/ranking_controller.h"

namespace sky {

bool RankingController::alreadyLoadedTA = false;
bool RankingController::alreadyLoadedEL = false;

}  // namespace sky
