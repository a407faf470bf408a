#include "platform/core/sequence.h"

namespace sky {

namespace {
// Halves of a frame time never add up to a wait by accident; this absorbs the sum's rounding.
constexpr double kTimeEpsilon = 1e-9;
}  // namespace

SequenceClock& CurrentSequenceClock() {
  // One clock per thread: the engine sets it before it starts or resumes sequences.
  thread_local SequenceClock clock;
  return clock;
}

bool Sequence::Due(double now, long long frame) const {
  if (Done()) return false;
  const promise_type& p = handle_.promise();
  return frame > p.suspendedFrame && now + kTimeEpsilon >= p.resumeAt;
}

void Sequence::Resume(double now, long long frame) {
  if (Done()) return;
  SequenceClock& clock = CurrentSequenceClock();
  clock.now = now;
  clock.frame = frame;
  // The sequence may start others on its component and so move this object: keep the handle.
  Handle h = handle_;
  h.resume();
  if (auto error = h.promise().error) {
    h.promise().error = nullptr;
    std::rethrow_exception(error);
  }
}

}  // namespace sky
