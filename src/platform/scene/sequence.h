#pragma once
#include <coroutine>
#include <exception>
#include <utility>

namespace sky {

// A timed sequence: a coroutine that a component starts and the engine resumes once per frame,
// after every Update(). It runs at once up to its first wait.
//
//   Sequence Countdown() { co_await Wait(1.0f); ...; co_await NextFrame(); }
class Sequence {
 public:
  struct promise_type {
    double resumeAt = 0.0;        // engine time at or after which the sequence goes on
    long long suspendedFrame = 0; // never resumed in the frame it suspended in
    std::exception_ptr error;
    // While it runs, the sequence may stop itself (deactivating its own object, or its
    // component's StopAllSequences): its frame is then freed by Resume once it suspends.
    bool running = false;
    bool abandoned = false;

    Sequence get_return_object() {
      return Sequence(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Sequence() = default;
  explicit Sequence(Handle h) : handle_(h) {}
  Sequence(Sequence&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Sequence& operator=(Sequence&& o) noexcept {
    if (this != &o) {
      Destroy();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  Sequence(const Sequence&) = delete;
  Sequence& operator=(const Sequence&) = delete;
  ~Sequence() { Destroy(); }

  bool Done() const { return !handle_ || handle_.done(); }
  // Runs the sequence up to its next wait. Rethrows what the sequence threw.
  void Resume(double now, long long frame);
  // True when the sequence may go on in this frame.
  bool Due(double now, long long frame) const;

 private:
  void Destroy() {
    if (handle_ && handle_.promise().running) handle_.promise().abandoned = true;
    else if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_;
};

// The clock that awaiters read: set by the engine while it runs sequences.
struct SequenceClock {
  double now = 0.0;
  long long frame = 0;
};
SequenceClock& CurrentSequenceClock();

// co_await Wait(s): go on at the first frame at least s seconds later (never in the same frame).
struct Wait {
  explicit Wait(float s) : seconds(s) {}
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Sequence::Handle h) const noexcept {
    const SequenceClock& clock = CurrentSequenceClock();
    h.promise().resumeAt = clock.now + seconds;
    h.promise().suspendedFrame = clock.frame;
  }
  void await_resume() const noexcept {}
};

// co_await NextFrame(): go on in the next frame.
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Sequence::Handle h) const noexcept {
    const SequenceClock& clock = CurrentSequenceClock();
    h.promise().resumeAt = clock.now;
    h.promise().suspendedFrame = clock.frame;
  }
  void await_resume() const noexcept {}
};

}  // namespace sky
