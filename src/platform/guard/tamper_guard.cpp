/*
 * Keeps the live cells in a doubly linked list threaded through the cells themselves, and turns
 * the first broken check into one notification. A cell's failed read and Sweep both end in Report,
 * where tampered_ latches and is not reset. The current guard is per thread, so MakeCurrent has to
 * run on the thread that makes the values.
 */
#include "platform/guard/tamper_guard.h"

#include "platform/guard/protected_cell.h"

namespace sky {

namespace {
thread_local TamperGuard* current = nullptr;
}  // namespace

TamperGuard::TamperGuard() = default;

TamperGuard::~TamperGuard() {
  // Values that outlive their guard read on, unwatched.
  for (ProtectedCell* c = first_; c != nullptr;) {
    ProtectedCell* next = c->next_;
    // Without this the cell's destructor would call Unregister on a dead guard.
    c->guard_ = nullptr;
    c->prev_ = c->next_ = nullptr;
    c = next;
  }
  if (current == this) current = nullptr;
}

TamperGuard* TamperGuard::Current() { return current; }
void TamperGuard::MakeCurrent() { current = this; }

void TamperGuard::Register(ProtectedCell* cell) {
  cell->prev_ = last_;
  cell->next_ = nullptr;
  if (last_ != nullptr) last_->next_ = cell;
  else first_ = cell;
  last_ = cell;
  ++count_;
}

void TamperGuard::Unregister(ProtectedCell* cell) {
  if (cell->prev_ != nullptr) cell->prev_->next_ = cell->next_;
  else first_ = cell->next_;
  if (cell->next_ != nullptr) cell->next_->prev_ = cell->prev_;
  else last_ = cell->prev_;
  cell->prev_ = cell->next_ = nullptr;
  --count_;
}

Subscription TamperGuard::OnMemoryTampered(std::function<void()> onTampered) {
  detecting_ = true;
  // Copied before onTampered is moved into the listeners, for a report that came before this
  // subscription.
  std::function<void()> now = tampered_ ? onTampered : nullptr;
  Subscription sub(listeners_, listeners_->Add(std::move(onTampered)));
  if (now) now();
  return sub;
}

void TamperGuard::Sweep() {
  if (!detecting_ || tampered_) return;
  for (ProtectedCell* c = first_; c != nullptr; c = c->next_) {
    if (!c->Intact()) {
      Report();
      return;
    }
  }
}

void TamperGuard::Report() {
  if (tampered_) return;
  // Set before notifying, so a listener that reads a broken value does not report again.
  tampered_ = true;
  Listeners::NotifyAll(listeners_);
}

bool TamperGuard::TamperNewest() {
  for (ProtectedCell* c = last_; c != nullptr; c = c->prev_) {
    if (c->encoded_.empty()) continue;
    // XOR with a nonzero constant changes the byte whatever it was, and check_ stays as it is, so
    // the next check fails.
    c->encoded_[0] = static_cast<char>(c->encoded_[0] ^ 0x5a);
    return true;
  }
  return false;
}

}  // namespace sky
