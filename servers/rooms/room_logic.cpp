/*
 * Turns the messages of connected peers into changes of rooms and sends the results through the
 * outbox. Received checks rate, size, form, channel and greeting before a handler runs; breaking a
 * rule closes the peer, while a join or create that cannot be met gets a failure answer and the
 * peer stays. Joining at random and creating ask the directory, which may answer at once or in a
 * later Tick, so the callbacks find the peer again by id. Closing erases the Peer, so a handler
 * must return without touching it afterwards.
 */
#include "servers/rooms/room_logic.h"

#include <algorithm>
#include <cmath>

#include "platform/base/utf8_text.h"
#include "servers/rooms/log_field.h"
#include "servers/rooms/memory_room_directory.h"

namespace sky {
namespace {

// How much of a peer's own text goes back to it in a reason.
constexpr size_t kEchoedBytes = 32;

}  // namespace

// A directory passed in is not owned and has to stay alive while this object uses it. directory_
// reads ownDirectory_, so the class must declare ownDirectory_ first.
RoomLogic::RoomLogic(RoomLimits limits, RoomOutbox& outbox, LogFn log, RoomDirectory* directory)
    : limits_(std::move(limits)),
      outbox_(outbox),
      log_(std::move(log)),
      ownDirectory_(directory ? nullptr : std::make_unique<MemoryRoomDirectory>()),
      directory_(directory ? directory : ownDirectory_.get()) {
  codecLimits_.maxBytes = limits_.maxMessageBytes;
  codecLimits_.maxString = limits_.maxMessageBytes;  // names get their own check and reason
  // Never below 64: the default 16 players give 64, and 256 give 256.
  codecLimits_.maxArray = static_cast<size_t>(std::max(limits_.maxPlayersPerRoom, 64));
}

RoomLogic::~RoomLogic() = default;

void RoomLogic::Log(const std::string& line) const {
  if (log_) log_(line);
}

// The idle time runs from the connection itself, so a peer that never sends anything is closed
// too.
void RoomLogic::Connected(PeerId id, double now) {
  peers_[id] = Peer{.lastHeard = now};
  Log("peer " + std::to_string(id) + " connected");
}

void RoomLogic::Disconnected(PeerId id) {
  auto it = peers_.find(id);
  if (it == peers_.end()) return;  // already closed by us
  // Done before the erase, since Leave works on the Peer by reference. The peer's objects go with
  // it, and it is sent no LeftMsg.
  Leave(id, it->second, true, false);
  peers_.erase(it);
  Log("peer " + std::to_string(id) + " disconnected");
}

// The room hears of the departure first, and the reason is sent before the outbox closes the
// connection. Erasing the entry makes a later Disconnected or Received for this id return early.
void RoomLogic::Close(PeerId id, const std::string& reason) {
  auto it = peers_.find(id);
  if (it == peers_.end()) return;
  Leave(id, it->second, true, false);
  Send(id, ClosedMsg{reason});
  peers_.erase(it);
  outbox_.Close(id);
  Log("peer " + std::to_string(id) + " closed: " + reason);
}

void RoomLogic::Tick(double now) {
  directory_->Poll(now);
  // Idle peers are looked for once a second, not on every pass of a busy server.
  if (now < nextIdleCheck_) return;
  nextIdleCheck_ = now + kIdleCheckSeconds;
  // Ids are collected first because Close erases from peers_, which would break the loop over it.
  // With 30 seconds allowed, a peer last heard at 100.0 is kept at 130.0 and closed by the first
  // check after that.
  std::vector<PeerId> idle;
  for (const auto& [id, peer] : peers_)
    if (now - peer.lastHeard > limits_.idleSeconds) idle.push_back(id);
  for (PeerId id : idle) Close(id, "idle time-out");
}

void RoomLogic::CloseAll(const std::string& reason) {
  // Nobody hears that another player left: every game sees its own connection end, and none
  // takes a server stopping for an opponent who gave up.
  for (const auto& [id, peer] : peers_) {
    Send(id, ClosedMsg{reason});
    outbox_.Close(id);
    Log("peer " + std::to_string(id) + " closed: " + reason);
  }
  // With the peers dropped first, no Peer points at a room while the rooms go, and a directory
  // answer still to come finds no asker. RemoveRoom shortens rooms_ each time, which ends the loop
  // below.
  peers_.clear();
  while (!rooms_.empty()) RemoveRoom(rooms_.back().get());
}

// The values are matched by position, so a new figure must take the same place here as in Figures.
RoomLogic::Figures RoomLogic::GetFigures() const {
  return {rooms_.size(), peers_.size(), messages_,       dropped_,        streams_,
          droppedStreams_, droppedCalls_, droppedObjects_, refusedVersion_};
}

void RoomLogic::Received(PeerId id, RoomChannel channel, const uint8_t* data, size_t size,
                         double now) {
  auto it = peers_.find(id);
  if (it == peers_.end()) return;
  Peer& peer = it->second;
  // Set before the checks, so a message counts as a sign of life whatever it holds.
  peer.lastHeard = now;
  // The rate is counted per whole second of the clock, not over a sliding window: at a limit of
  // 300, a peer may send 300 at 7.9 and 300 more at 8.1, but the 301st within second 7 closes it.
  const auto second = static_cast<int64_t>(std::floor(now));
  if (second != peer.second) {
    peer.second = second;
    peer.countInSecond = 0;
  }
  if (++peer.countInSecond > limits_.maxMessagesPerSecond) return Close(id, "too many messages");
  if (size > limits_.maxMessageBytes) return Close(id, "message too large");
  DecodeResult decoded = DecodeRoomMessage(data, size, codecLimits_);
  if (auto* error = std::get_if<DecodeError>(&decoded))
    return Close(id, "malformed message: " + error->reason);
  RoomMessage& message = std::get<RoomMessage>(decoded);
  const bool isStream = std::holds_alternative<StreamMsg>(message);
  // Refuses both a stream message on another channel and any other message on the stream channel.
  if (isStream != (channel == RoomChannel::Stream))
    return Close(id, "malformed message: wrong channel");
  if (!peer.greeted && !std::holds_alternative<HelloMsg>(message))
    return Close(id, "hello expected first");
  // Counts only messages that passed every check above; streams are counted here and in streams_.
  ++messages_;
  if (isStream) {
    ++streams_;
    // A checked stream goes on to the others as it came.
    const auto& m = std::get<StreamMsg>(message);
    // Owns is true only for a peer in a room, so peer.room needs no test of its own.
    if (Owns(peer, m.id, droppedStreams_))
      SendToOthers(*peer.room, id, std::vector<uint8_t>(data, data + size), RoomChannel::Stream);
    return;
  }
  Handle(id, peer, message, now);
}

// A message type without a branch falls to the last one and closes its sender, so a new client
// message needs a branch here. PingMsg needs no work, as Received has already renewed lastHeard.
// Nothing may use `peer` after the visit, since a handler may have closed it.
void RoomLogic::Handle(PeerId id, Peer& peer, RoomMessage& message, double now) {
  std::visit(
      [&](auto& m) {
        using M = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<M, HelloMsg>)
          Hello(id, peer, m);
        else if constexpr (std::is_same_v<M, JoinRandomMsg>)
          JoinRandom(id, peer);
        else if constexpr (std::is_same_v<M, CreateRoomMsg>)
          Create(id, peer, m.name, m.options, RoomOp::Create);
        else if constexpr (std::is_same_v<M, JoinOrCreateMsg>)
          JoinOrCreate(id, peer, m);
        else if constexpr (std::is_same_v<M, LeaveMsg>)
          Leave(id, peer, m.becomeInactive, true);
        else if constexpr (std::is_same_v<M, SetOpenMsg>)
          SetOpen(peer, m.open);
        else if constexpr (std::is_same_v<M, InstantiateMsg>)
          Instantiate(id, peer, m);
        else if constexpr (std::is_same_v<M, CallMsg>) {
          // On false the peer is already closed and `peer` dangles, so Owns must not run.
          if (!CheckName(id, m.method, true)) return;
          if (Owns(peer, m.id, droppedCalls_))
            SendToOthers(*peer.room, id, CalledMsg{m.id, m.method, peer.actor, m.values});
        } else if constexpr (std::is_same_v<M, PingMsg>) {
        } else
          Close(id, "malformed message: not a client message");
      },
      message);
}

// A wrong application and a wrong version both count in refusedVersion_. Until greeted is set
// here, Received lets nothing but a hello through.
void RoomLogic::Hello(PeerId id, Peer& peer, const HelloMsg& m) {
  if (peer.greeted) return Close(id, "hello sent twice");
  if (m.appId != limits_.appId) {
    ++refusedVersion_;
    return Close(id, "unknown application");
  }
  if (m.version != limits_.protocolVersion) {
    ++refusedVersion_;
    return Close(id, "protocol version " + LogField(m.version, kEchoedBytes, false) +
                         " not served (server speaks " + limits_.protocolVersion + ")");
  }
  peer.greeted = true;
  Send(id, WelcomeMsg{});
}

// False means that the peer has been closed and its Peer erased, so the caller must return at
// once. An empty name passes when not required: Create then answers it with kNameRequired and
// keeps the connection.
bool RoomLogic::CheckName(PeerId id, const std::string& name, bool required) {
  if (name.size() > limits_.maxNameBytes) {
    Close(id, "name too long");
    return false;
  }
  if (!Utf8Text::IsValid(name)) {
    Close(id, "name not UTF-8");
    return false;
  }
  if (required && name.empty()) {
    Close(id, "name required");
    return false;
  }
  return true;
}

// False closes the peer, as in CheckName. With the default limit of 16, the values 1 to 16 pass,
// while 0 and 17 do not.
bool RoomLogic::CheckOptions(PeerId id, const RoomOptions& options) {
  if (options.maxPlayers < 1 || options.maxPlayers > limits_.maxPlayersPerRoom) {
    Close(id, "players per room over the limit");
    return false;
  }
  return true;
}

void RoomLogic::Fail(PeerId id, RoomOp op, RoomFailure code, const std::string& message) {
  Send(id, OpFailedMsg{op, code, message});
}

Room* RoomLogic::FindRoom(const std::string& name) const {
  auto it = roomsByName_.find(name);
  return it == roomsByName_.end() ? nullptr : it->second;
}

// Ends a peer's wait for the directory. Null means that the peer has gone, or that its id now
// belongs to a connection that has asked nothing; either way the answer is not for it.
RoomLogic::Peer* RoomLogic::Answered(PeerId id) {
  auto it = peers_.find(id);
  if (it == peers_.end() || !it->second.asking) return nullptr;
  it->second.asking = false;
  return &it->second;
}

void RoomLogic::JoinRandom(PeerId id, Peer& peer) {
  if (peer.room || peer.asking)
    return Fail(id, RoomOp::JoinRandom, kAlreadyInRoom, "already in a room");
  // Set before the call, because the directory may answer inside it and Answered drops an answer
  // nobody is waiting for. Until then it also refuses a second join or create.
  peer.asking = true;
  directory_->FindWaiting([this, id](const RoomDirectory::Answer& a) {
    Peer* asker = Answered(id);
    if (!asker) return;
    if (!a.ok) return Fail(id, RoomOp::JoinRandom, kNoMatch, "room directory unavailable");
    if (a.found && !a.here) return Redirect(id, a.address);
    auto waits = [](const Room& r) { return r.Options().visible && r.CanJoin(); };
    // The answer may be out of date: the room it names may have been removed, hidden, closed or
    // filled, so it is looked up and tested again.
    Room* room = a.found ? FindRoom(a.name) : nullptr;
    if (room && waits(*room)) return Join(id, *asker, *room);
    // The room filled while the directory answered: another of ours may still wait.
    for (const auto& r : rooms_)  // oldest first
      if (waits(*r)) return Join(id, *asker, *r);
    Fail(id, RoomOp::JoinRandom, kNoMatch, "no match found");
  });
}

void RoomLogic::Create(PeerId id, Peer& peer, const std::string& name, const RoomOptions& options,
                       RoomOp op) {
  if (!CheckName(id, name, false) || !CheckOptions(id, options)) return;
  if (peer.room || peer.asking) return Fail(id, op, kAlreadyInRoom, "already in a room");
  if (name.empty()) return Fail(id, op, kNameRequired, "a room name is required");
  if (FindRoom(name)) return Fail(id, op, kNameInUse, "room name in use");
  if (static_cast<int>(rooms_.size()) >= limits_.maxRooms)
    return Fail(id, op, kServerFull, "no more rooms on this server");
  peer.asking = true;
  // The name and options are captured by copy, since the message they came from is gone when a
  // late answer runs. Whatever was tested above about rooms is tested again inside, as other peers
  // may have acted meanwhile.
  directory_->Claim(name, [this, id, name, options, op](const RoomDirectory::Answer& a) {
    Peer* asker = Answered(id);
    if (!asker) {
      // The claim succeeded but its asker is gone. Without a room behind it the name would stay
      // held for nothing, so it is given back, unless another peer's room already uses it.
      if (a.ok && a.here && !FindRoom(name)) directory_->Release(name);
      return;
    }
    if (!a.ok) return Fail(id, op, kServerFull, "room directory unavailable");
    if (!a.here) {
      // Join-or-create joins the room where it is; create finds the name taken.
      if (op == RoomOp::JoinOrCreate) return Redirect(id, a.address);
      return Fail(id, op, kNameInUse, "room name in use");
    }
    if (Room* room = FindRoom(name)) {  // made here by another peer while we asked
      if (op == RoomOp::Create) return Fail(id, op, kNameInUse, "room name in use");
      if (!room->CanJoin()) return Fail(id, op, kRoomFull, "room full or closed");
      return Join(id, *asker, *room);
    }
    // Two claims under way can both have passed the first test: with 4095 rooms of 4096, the first
    // answer takes the last place and the second ends here, giving its name back.
    if (static_cast<int>(rooms_.size()) >= limits_.maxRooms) {
      directory_->Release(name);
      return Fail(id, op, kServerFull, "no more rooms on this server");
    }
    // roomsByName_ and the peers keep raw pointers to the room; unique_ptr keeps its address fixed
    // while rooms_ grows or shrinks. Appending keeps the oldest-first order that JoinRandom relies
    // on.
    rooms_.push_back(std::make_unique<Room>(name, options));
    Room& room = *rooms_.back();
    roomsByName_[name] = &room;
    Log("room " + LogField(name) + " created");
    Join(id, *asker, room);
  });
}

void RoomLogic::JoinOrCreate(PeerId id, Peer& peer, const JoinOrCreateMsg& m) {
  if (!CheckName(id, m.name, false) || !CheckOptions(id, m.options)) return;
  Room* room = FindRoom(m.name);
  // A room held here is joined without asking the directory. A peer already in a room or asking
  // goes to Create as well, which sends that failure.
  if (!room || peer.room || peer.asking)
    return Create(id, peer, m.name, m.options, RoomOp::JoinOrCreate);
  if (!room->CanJoin()) return Fail(id, RoomOp::JoinOrCreate, kRoomFull, "room full or closed");
  Join(id, peer, *room);
}

void RoomLogic::Redirect(PeerId id, const std::string& address) {
  Send(id, RedirectMsg{address});
  Log("peer " + std::to_string(id) + " sent on to " + address);
}

// Has to follow each change of members or openness: the second player of a two-place room turns
// the entry off, and one of them leaving turns it on again.
void RoomLogic::Publish(const Room& room) {
  directory_->SetWaiting(room.Name(), room.Options().visible && room.CanJoin());
}

// The caller makes sure that the peer is in no room and that a place is free; neither is tested
// here. The peer is added before JoinedMsg is built, so the list of actors includes its own
// number, and the existing objects follow that message in creation order.
void RoomLogic::Join(PeerId id, Peer& peer, Room& room) {
  peer.room = &room;
  peer.actor = room.Add(id);
  Send(id, JoinedMsg{room.Name(), room.Options(), peer.actor, room.Master(), room.Actors()});
  for (const Room::Object& o : room.Objects())
    Send(id, ObjectCreatedMsg{o.id, o.name, o.owner, o.x, o.y});
  SendToOthers(room, id, PlayerEnteredMsg{peer.actor});
  Publish(room);
  Log("peer " + std::to_string(id) + " joined room " + LogField(room.Name()) + " as actor " +
      std::to_string(peer.actor) + " (" + std::to_string(room.PlayerCount()) + "/" +
      std::to_string(room.Options().maxPlayers) + ")");
}

// With becomeInactive the objects stay in the room under the old actor number; otherwise the
// others hear of each removal before PlayerLeftMsg. A peer in no room gets no answer, even with
// tellPeer.
void RoomLogic::Leave(PeerId id, Peer& peer, bool becomeInactive, bool tellPeer) {
  Room* room = peer.room;
  if (!room) return;
  const int actor = peer.actor;
  peer.room = nullptr;
  peer.actor = 0;
  // Comes before the messages below, so that Master() already names the successor: when actor 1 of
  // 1, 2 and 3 leaves, the others are told that 2 is master.
  room->Remove(actor);
  if (tellPeer) Send(id, LeftMsg{});
  Log("peer " + std::to_string(id) + " left room " + LogField(room->Name()));
  if (!becomeInactive)
    for (int64_t objectId : room->RemoveObjectsOf(actor))
      SendToOthers(*room, id, ObjectRemovedMsg{objectId});
  // RemoveRoom destroys the room, with any objects left in it, so `room` must not be used after
  // it.
  if (room->PlayerCount() == 0) return RemoveRoom(room);
  SendToOthers(*room, id, PlayerLeftMsg{actor, room->Master()});
  Publish(*room);
}

// Name() refers into the room, so the room itself is erased last. No Peer may still point at it:
// Leave calls this once the last member is out, CloseAll after clearing peers_.
void RoomLogic::RemoveRoom(Room* room) {
  Log("room " + LogField(room->Name()) + " removed");
  directory_->Release(room->Name());
  roomsByName_.erase(room->Name());
  std::erase_if(rooms_, [&](const std::unique_ptr<Room>& r) { return r.get() == room; });
}

// Any member may do this, not only the master.
void RoomLogic::SetOpen(Peer& peer, bool open) {
  if (!peer.room) return;
  peer.room->SetOpen(open);
  SendToOthers(*peer.room, kNoPeer, RoomOpenMsg{open});  // the setter hears it too
  Publish(*peer.room);
}

void RoomLogic::Instantiate(PeerId id, Peer& peer, const InstantiateMsg& m) {
  if (!CheckName(id, m.name, true)) return;
  Room* room = peer.room;
  // Each actor has the ids strictly between two multiples of kObjectIdsPerActor: were that 1000,
  // actor 2 would have 2001 to 2999. As actor numbers are not reused in a room, objects left by a
  // former member cannot collide with a newcomer's.
  const bool ownRange =
      m.id > peer.actor * kObjectIdsPerActor && m.id < (peer.actor + 1) * kObjectIdsPerActor;
  if (!room || !ownRange || room->FindObject(m.id)) {
    ++dropped_;
    ++droppedObjects_;
    return;
  }
  if (static_cast<int>(room->Objects().size()) >= limits_.maxObjectsPerRoom)
    return Close(id, "objects per room over the limit");
  // Cannot be refused as a duplicate, since the id was looked up above. The maker is sent no
  // confirmation.
  room->AddObject({m.id, m.name, peer.actor, m.x, m.y});
  SendToOthers(*room, id, ObjectCreatedMsg{m.id, m.name, peer.actor, m.x, m.y});
}

// Also false for an object whose owner has left. Each refusal counts in dropped_ and in the
// counter of its kind that the caller passes.
bool RoomLogic::Owns(const Peer& peer, int64_t objectId, uint64_t& droppedOfKind) {
  const Room::Object* object = peer.room ? peer.room->FindObject(objectId) : nullptr;
  if (object && object->owner == peer.actor) return true;
  ++dropped_;
  ++droppedOfKind;
  return false;
}

void RoomLogic::Send(PeerId id, const RoomMessage& message, RoomChannel channel) {
  outbox_.Send(id, channel, EncodeRoomMessage(message));
}

// Encodes once, so that every receiver gets the same bytes.
void RoomLogic::SendToOthers(const Room& room, PeerId except, const RoomMessage& message,
                             RoomChannel channel) {
  SendToOthers(room, except, EncodeRoomMessage(message), channel);
}

void RoomLogic::SendToOthers(const Room& room, PeerId except, const std::vector<uint8_t>& bytes,
                             RoomChannel channel) {
  for (const Room::Member& m : room.Members())
    if (m.peer != except) outbox_.Send(m.peer, channel, bytes);
}

}  // namespace sky
