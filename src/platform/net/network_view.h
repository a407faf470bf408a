#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/base/vector2.h"

namespace sky {

class RoomService;

// One network object of the current room as this device sees it: who owns it, remote calls by
// name to the other devices, and its state stream (the owner writes it at the send rate, the
// other devices read it). Once the room is left it goes quiet.
class NetworkView {
 public:
  using CallHandler =
      std::function<void(const std::string& method, const std::vector<float>& values)>;
  using StreamWriter = std::function<std::vector<float>()>;
  using StreamReader = std::function<void(const std::vector<float>&)>;

  NetworkView(RoomService* service, int64_t id, std::string name, int owner, bool mine,
              Vector2 position)
      : service_(service),
        id_(id),
        name_(std::move(name)),
        owner_(owner),
        mine_(mine),
        position_(position) {}

  int64_t Id() const { return id_; }
  const std::string& Name() const { return name_; }
  int Owner() const { return owner_; }
  Vector2 Position() const { return position_; }  // where it was made
  bool IsMine() const { return mine_; }

  // Sends `method` to this object's copies on the other devices (the server passes on only the
  // owner's calls), with a few numbers if the call needs them.
  void RPC(const std::string& method, std::vector<float> values = {});
  void SetCallHandler(CallHandler handler) { onCall_ = std::move(handler); }
  // The owner's writer is asked for values at the send rate; an empty list sends nothing.
  void SetStream(StreamWriter write, StreamReader read) {
    write_ = std::move(write);
    read_ = std::move(read);
  }

  // The room service's side.
  void Deliver(const std::string& method, const std::vector<float>& values) const {
    if (onCall_) onCall_(method, values);
  }
  void Read(const std::vector<float>& values) const {
    if (read_) read_(values);
  }
  std::vector<float> Write() const { return write_ ? write_() : std::vector<float>{}; }
  void Detach() { service_ = nullptr; }

 private:
  RoomService* service_;
  int64_t id_;
  std::string name_;
  int owner_;
  bool mine_;
  Vector2 position_;
  CallHandler onCall_;
  StreamWriter write_;
  StreamReader read_;
};

}  // namespace sky
