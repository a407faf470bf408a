/*
 * Adds up a replay's frame times, giving 0 without frames.
 */
#include "platform/replay/replay.h"

namespace sky {

double Replay::Seconds() const {
  double t = 0.0;
  for (const ReplayFrame& f : frames) t += f.dt;
  return t;
}

}  // namespace sky
