#include "platform/scene/sequence.h"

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
  // The sequence may start others on its component and so move this object, or stop itself
  // and so destroy it: from here on only the handle is used.
  Handle h = handle_;
  h.promise().running = true;
  h.resume();
  h.promise().running = false;
  std::exception_ptr error = std::exchange(h.promise().error, nullptr);
  if (h.promise().abandoned) h.destroy();
  if (error) std::rethrow_exception(error);
}

}  // namespace sky
