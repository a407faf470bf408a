#pragma once
#include <functional>
#include <memory>

#include "platform/base/listeners.h"
#include "platform/base/subscription.h"

namespace sky {

class ProtectedCell;

// Watches the protected values made while it is current (each engine makes its own guard
// current for the work it runs). A broken check is reported once to the subscribers; the
// periodic sweep over every live value starts with the first subscription, so a value that the
// game does not happen to read is still caught.
class TamperGuard {
 public:
  TamperGuard();
  ~TamperGuard();
  TamperGuard(const TamperGuard&) = delete;
  TamperGuard& operator=(const TamperGuard&) = delete;

  // The guard of the work running on this thread (nullptr outside any engine).
  static TamperGuard* Current();
  void MakeCurrent();

  // Calls onTampered at the first report (at once when one was already made).
  Subscription OnMemoryTampered(std::function<void()> onTampered);
  bool Detecting() const { return detecting_; }
  bool Tampered() const { return tampered_; }

  // Checks every live value once detection has started. Called once a frame.
  void Sweep();
  void Report();

  // What a memory editor does: changes one encoded byte of the newest live value. False when
  // there is none.
  bool TamperNewest();
  size_t LiveCount() const { return count_; }

 private:
  friend class ProtectedCell;
  void Register(ProtectedCell* cell);
  void Unregister(ProtectedCell* cell);

  ProtectedCell* first_ = nullptr;  // live cells, oldest first
  ProtectedCell* last_ = nullptr;
  size_t count_ = 0;
  std::shared_ptr<Listeners> listeners_ = std::make_shared<Listeners>();
  bool detecting_ = false;
  bool tampered_ = false;
};

}  // namespace sky
