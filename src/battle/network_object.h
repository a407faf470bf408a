#pragma once
#include <memory>

#include "platform/scene/component.h"

namespace sky {

class NetworkView;

// The network side of a scene object copied for a network object of the room: which device owns
// it, its remote calls and its state stream. The component that handles the calls and the
// stream sets them on the view; this part drops them when the object goes, so that the room,
// which may outlive the scene, never reaches into an unloaded component.
class NetworkObject : public Component {
 public:
  ~NetworkObject() override;

  // Set by NetworkSpawner right after the copy is made, before any of its components start.
  void Attach(std::shared_ptr<NetworkView> view) { view_ = std::move(view); }

  NetworkView* View() const { return view_.get(); }
  bool IsMine() const;

 private:
  std::shared_ptr<NetworkView> view_;
};

}  // namespace sky
