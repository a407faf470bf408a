/*
 * Clears both handlers on the shared view at destruction; without a view, IsMine is false.
 */
#include "battle/network_object.h"

#include "platform/net/network_view.h"

namespace sky {

NetworkObject::~NetworkObject() {
  if (!view_) return;
  view_->SetCallHandler(nullptr);
  view_->SetStream(nullptr, nullptr);
}

bool NetworkObject::IsMine() const { return view_ && view_->IsMine(); }

}  // namespace sky
