#pragma once
#include "app/sim_parts.h"

namespace sky {

// The parts of skyhop-sim (and of the tests and benchmarks that run as it does): the data store
// of this process (InProcessStore) and pictures drawn by the SDL software renderer (FrameShot).
SimParts SimProgramParts();

}  // namespace sky
