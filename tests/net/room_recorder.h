/*
 * Turns room service notifications into short text lines, such as "joined 417 2" or "failed 1",
 * that a test can compare. It listens from construction to destruction, so the service must
 * outlive it. Each new network object gets handlers that write to the same list, which keeps
 * calls, streams and room events in the order they were heard. Take hands the lines over and
 * leaves the list empty.
 */
#pragma once
// A room service listener that writes down what it hears, one short line per notification.
#include <string>
#include <vector>

#include "platform/net/network_view.h"
#include "platform/net/room_listener.h"
#include "platform/net/room_service.h"

namespace sky::test {

class RoomRecorder : public RoomListener {
 public:
  explicit RoomRecorder(RoomService& service) : service_(service) { service.AddListener(this); }
  ~RoomRecorder() override { service_.RemoveListener(this); }

  // What was heard since the last call.
  std::vector<std::string> Take() { return std::exchange(lines_, {}); }

  void OnConnectedToServer() override { lines_.push_back("connected"); }
  void OnDisconnected(const std::string& reason) override {
    lines_.push_back("disconnected: " + reason);
  }
  // Name and count are read from the service, so they show its state at the moment of the
  // callback.
  void OnJoinedRoom() override {
    lines_.push_back("joined " + service_.RoomName() + " " +
                     std::to_string(service_.PlayerCount()));
  }
  // The operation is left out, so "failed 1" reads the same for a search as for a create.
  void OnRoomOperationFailed(RoomOp, int code, const std::string&) override {
    lines_.push_back("failed " + std::to_string(code));
  }
  void OnLeftRoom() override { lines_.push_back("left"); }
  void OnPlayerEntered(int actor) override { lines_.push_back("entered " + std::to_string(actor)); }
  void OnPlayerLeft(int actor) override {
    lines_.push_back("player left " + std::to_string(actor));
  }
  void OnNetworkObjectCreated(NetworkView& view) override {
    lines_.push_back("object " + view.Name());
    // The handlers capture this, so they must not run after the recorder is gone; the name is
    // their own copy.
    view.SetCallHandler(
        [this, name = view.Name()](const std::string& m, const std::vector<float>& values) {
          std::string line = name + "." + m;
          // The cast drops the fraction, so 4.5 is written as 4.
          for (float f : values) line += " " + std::to_string(static_cast<int>(f));
          lines_.push_back(line);
        });
    view.SetStream({}, [this, name = view.Name()](const std::vector<float>& v) {
      std::string line = name + " stream";
      for (float f : v) line += " " + std::to_string(static_cast<int>(f));
      lines_.push_back(line);
    });
  }
  void OnNetworkObjectRemoved(NetworkView& view) override {
    lines_.push_back("removed " + view.Name());
  }

 private:
  RoomService& service_;
  std::vector<std::string> lines_;
};

}  // namespace sky::test
