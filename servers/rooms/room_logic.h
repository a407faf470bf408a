#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "protocol/room_codec.h"
#include "servers/rooms/room.h"
#include "servers/rooms/room_directory.h"
#include "servers/rooms/room_limits.h"
#include "servers/rooms/room_outbox.h"

namespace sky {

// The room server without its transport: peers say hello, find, make, join and leave rooms,
// make network objects and relay remote calls and state streams. The ENet host and the
// in-process network feed it the same way, with the time in seconds from their own clock.
// It checks every sender: only an object's owner may call on it or stream it (anything else is
// dropped and counted), and a malformed or over-limit message closes its sender with a reason
// while every other peer and room goes on. Matchmaking asks the room directory, which is this
// server's own (in memory) or shared by several servers: a room found on another server sends
// the client there with a redirect.
class RoomLogic {
 public:
  struct Figures {
    size_t rooms = 0;
    size_t peers = 0;
    uint64_t messages = 0;  // received and accepted
    uint64_t dropped = 0;   // calls and streams from a non-owner, or on an unknown object
    uint64_t streams = 0;   // of `messages`, the state streams
    uint64_t droppedStreams = 0;  // of `dropped`, by kind
    uint64_t droppedCalls = 0;
    uint64_t droppedObjects = 0;  // objects made outside the maker's range, or twice
    uint64_t refusedVersion = 0;  // peers closed for another application or protocol version
  };
  using LogFn = std::function<void(const std::string&)>;

  // Without a directory the server keeps one of its own in memory.
  RoomLogic(RoomLimits limits, RoomOutbox& outbox, LogFn log = {},
            RoomDirectory* directory = nullptr);
  ~RoomLogic();

  void Connected(PeerId peer, double now);
  void Received(PeerId peer, RoomChannel channel, const uint8_t* data, size_t size, double now);
  void Disconnected(PeerId peer);
  // Takes the directory's answers and closes peers that have been silent for longer than the
  // idle time-out.
  void Tick(double now);
  // The server is stopping: every peer hears Closed(`reason`) and is disconnected (its game
  // takes its lost-connection path), without the others being told it left; every room goes.
  void CloseAll(const std::string& reason);

  Figures GetFigures() const;
  // The rooms in creation order (the oldest first).
  const std::vector<std::unique_ptr<Room>>& Rooms() const { return rooms_; }
  const RoomLimits& Limits() const { return limits_; }

 private:
  struct Peer {
    bool greeted = false;
    double lastHeard = 0;
    int64_t second = -1;  // the whole second the rate count belongs to
    int countInSecond = 0;
    Room* room = nullptr;
    int actor = 0;
    bool asking = false;  // a matchmaking request waits for the directory's answer
  };

  void Handle(PeerId id, Peer& peer, RoomMessage& message, double now);
  void Hello(PeerId id, Peer& peer, const HelloMsg& m);
  void JoinRandom(PeerId id, Peer& peer);
  void Create(PeerId id, Peer& peer, const std::string& name, const RoomOptions& options,
              RoomOp op);
  void JoinOrCreate(PeerId id, Peer& peer, const JoinOrCreateMsg& m);
  void Join(PeerId id, Peer& peer, Room& room);
  void Leave(PeerId id, Peer& peer, bool becomeInactive, bool tellPeer);
  void SetOpen(Peer& peer, bool open);
  void Instantiate(PeerId id, Peer& peer, const InstantiateMsg& m);
  // True if the peer owns the object of its room; otherwise the message is dropped and counted.
  bool Owns(const Peer& peer, int64_t objectId, uint64_t& droppedOfKind);
  void Fail(PeerId id, RoomOp op, RoomFailure code, const std::string& message);
  bool CheckName(PeerId id, const std::string& name, bool required);
  bool CheckOptions(PeerId id, const RoomOptions& options);
  Room* FindRoom(const std::string& name) const;
  void RemoveRoom(Room* room);
  // The peer whose directory answer has come, or null when it has gone meanwhile.
  Peer* Answered(PeerId id);
  // The room is on the server at `address`: the client goes there and asks again.
  void Redirect(PeerId id, const std::string& address);
  // Tells the directory whether the room waits for players.
  void Publish(const Room& room);

  void Send(PeerId id, const RoomMessage& message, RoomChannel channel = RoomChannel::Reliable);
  void SendToOthers(const Room& room, PeerId except, const RoomMessage& message,
                    RoomChannel channel = RoomChannel::Reliable);
  void SendToOthers(const Room& room, PeerId except, const std::vector<uint8_t>& bytes,
                    RoomChannel channel);
  void Close(PeerId id, const std::string& reason);
  void Log(const std::string& line) const;

  RoomLimits limits_;
  RoomCodecLimits codecLimits_;
  RoomOutbox& outbox_;
  LogFn log_;
  std::unique_ptr<RoomDirectory> ownDirectory_;
  RoomDirectory* directory_;
  std::map<PeerId, Peer> peers_;
  std::vector<std::unique_ptr<Room>> rooms_;
  std::map<std::string, Room*> roomsByName_;
  static constexpr double kIdleCheckSeconds = 1.0;
  double nextIdleCheck_ = 0;
  uint64_t messages_ = 0;
  uint64_t dropped_ = 0;
  uint64_t streams_ = 0;
  uint64_t droppedStreams_ = 0;
  uint64_t droppedCalls_ = 0;
  uint64_t droppedObjects_ = 0;
  uint64_t refusedVersion_ = 0;
};

}  // namespace sky
