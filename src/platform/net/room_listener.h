#pragma once
#include <string>

#include "protocol/room_message.h"

namespace sky {

class NetworkView;

// The room service's notifications, delivered on the main thread at the start of a frame while
// message handling is on. A component overrides those it handles.
class RoomListener {
 public:
  virtual ~RoomListener() = default;
  virtual void OnConnectedToServer() {}
  virtual void OnDisconnected(const std::string& /*reason*/) {}
  virtual void OnJoinedRoom() {}
  // A join random, create or join-or-create that the server turned down; codes in RoomFailure.
  virtual void OnRoomOperationFailed(RoomOp /*op*/, int /*code*/, const std::string& /*message*/) {}
  virtual void OnLeftRoom() {}
  virtual void OnPlayerEntered(int /*actor*/) {}
  virtual void OnPlayerLeft(int /*actor*/) {}
  // Another player's network object, made now or before this device joined.
  virtual void OnNetworkObjectCreated(NetworkView& /*view*/) {}
  virtual void OnNetworkObjectRemoved(NetworkView& /*view*/) {}
};

}  // namespace sky
