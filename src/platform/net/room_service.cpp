/*
 * Runs one client's session with the room server, from the first hello through matchmaking to the
 * joined room and its network objects. A matchmaking request is sent and remembered in asked_; its
 * answer changes the state later, in Handle(), which then tells the listeners. Service() drives
 * this: Receive() decodes packets into held_, the loop hands them to Handle() in arrival order
 * while handling is on, then streams and pings go out. Connect() comes first, since matchmaking
 * needs the Ready state that a welcome brings, and room calls need a JoinedMsg.
 */
#include "platform/net/room_service.h"

#include <algorithm>

#include "platform/net/room_address.h"
#include "platform/scene/engine.h"
#include "protocol/room_codec.h"

namespace sky {
namespace {

// Messages that belong to a room: while leaving it, or out of every room, they are stale.
bool IsRoomMessage(const RoomMessage& m) {
  // JoinedMsg and LeftMsg are left out on purpose: they arrive while inRoom_ is false and must
  // still get through.
  return std::holds_alternative<PlayerEnteredMsg>(m) || std::holds_alternative<PlayerLeftMsg>(m) ||
         std::holds_alternative<RoomOpenMsg>(m) || std::holds_alternative<ObjectCreatedMsg>(m) ||
         std::holds_alternative<ObjectRemovedMsg>(m) || std::holds_alternative<CalledMsg>(m) ||
         std::holds_alternative<StreamMsg>(m);
}

// The server's messages are bounded by its own limits, which this client does not know; these
// bounds only keep a broken server from making it allocate without end.
constexpr RoomCodecLimits kFromServer{.maxBytes = 64 * 1024, .maxString = 4096, .maxArray = 4096};

}  // namespace

// A call on another player's object does nothing; only the owner's view sends, and Handle()
// delivers calls only to views that are not its own.
void NetworkView::RPC(const std::string& method, std::vector<float> values) {
  if (service_ && mine_) service_->SendCall(id_, method, std::move(values));
}

RoomService::RoomService(LinkFactory makeLink, std::string appId, std::string version)
    : makeLink_(std::move(makeLink)), appId_(std::move(appId)), version_(std::move(version)) {}

RoomService::~RoomService() {
  Detach();
  Disconnect();
}

void RoomService::Attach(Engine& engine) {
  engine_ = &engine;
  // A fresh token also ends an earlier attachment, because the old one expires and its queued tick
  // stops.
  attachment_ = std::make_shared<int>(0);
  log_ = [&engine](const std::string& line) { engine.GetLog().Log(line); };
  struct Tick {
    RoomService* service;
    std::weak_ptr<int> alive;
    void operator()() const {
      // Must come before any use of `service`, which may already be destroyed when a queued tick
      // runs.
      if (alive.expired()) return;
      service->Service(service->engine_->Time());
      service->engine_->Post(*this);
    }
  };
  engine.Post(Tick{this, attachment_});
}

void RoomService::Detach() {
  attachment_.reset();
  engine_ = nullptr;
  log_ = nullptr;
}

bool RoomService::Connect() {
  if (state_ != State::Offline) return false;
  link_ = makeLink_();
  if (!link_) return false;
  state_ = State::Connecting;
  // A reason heard on the previous link must not silence the "connection lost" of this one.
  closeHeard_ = false;
  Send(HelloMsg{appId_, version_});
  return true;
}

// Ends the session without telling listeners; OnDisconnected comes only from a ClosedMsg in
// Handle().
void RoomService::Disconnect() {
  if (link_) link_->Close();
  link_.reset();
  state_ = State::Offline;
  ForgetRoom();
  leaving_ = false;
  asked_.reset();
  redirecting_ = false;
}

// WriteStreams() divides by the rate, so it is at least 1: 20 gives a period of 0.05 s, and 0 or
// less is taken as 1.
void RoomService::SetSendRate(int perSecond) { sendRate_ = std::max(1, perSecond); }

bool RoomService::JoinRandomRoom() {
  // Only inRoom_ is checked, so a request may follow LeaveRoom() at once, before the server
  // confirms the leave.
  if (state_ != State::Ready || inRoom_) return false;
  Ask(JoinRandomMsg{});
  return true;
}

bool RoomService::CreateRoom(const std::string& name, const RoomOptions& options) {
  if (state_ != State::Ready || inRoom_ || name.empty()) return false;
  Ask(CreateRoomMsg{name, options});
  return true;
}

bool RoomService::JoinOrCreateRoom(const std::string& name, const RoomOptions& options) {
  if (state_ != State::Ready || inRoom_ || name.empty()) return false;
  Ask(JoinOrCreateMsg{name, options});
  return true;
}

// The copy in asked_ lets Redirect() name the operation and Handle() send it again after the new
// server's welcome. The redirect count starts over because the limit is per request.
void RoomService::Ask(RoomMessage request) {
  Send(request);
  asked_ = std::move(request);
  redirects_ = 0;
}

void RoomService::Redirect(const RedirectMsg& m) {
  if (!asked_) return;
  // Worked out before asked_ is cleared, since the failure notification needs it.
  const RoomOp op = std::holds_alternative<JoinRandomMsg>(*asked_)  ? RoomOp::JoinRandom
                    : std::holds_alternative<CreateRoomMsg>(*asked_) ? RoomOp::Create
                                                                     : RoomOp::JoinOrCreate;
  std::optional<RoomAddress> where;
  try {
    where = RoomAddress::Parse(m.address);
  } catch (const std::invalid_argument&) {
    Log("room service: the server sent us on to a bad address");
  }
  // With a limit of 3, a request's first three redirects are followed and the fourth fails it, as
  // 4 > 3. The current link and state_ stay as they are.
  if (!where || !redirectLinks_ || ++redirects_ > kMostRedirects) {
    asked_.reset();
    Notify([&](RoomListener& l) { l.OnRoomOperationFailed(op, kNoMatch, "no match found"); });
    return;
  }
  // The room is on another server: this device moves there, says hello, and asks again.
  Log("room service: the room is on " + where->ToString());
  if (link_) link_->Close();
  link_ = redirectLinks_(where->host, where->port);
  if (!link_) {
    // Queued rather than handled here, so that the usual ClosedMsg branch cleans up and tells the
    // listeners, after whatever is already held.
    held_.push_back(ClosedMsg{"connection lost"});
    return;
  }
  state_ = State::Connecting;
  closeHeard_ = false;
  redirecting_ = true;
  Send(HelloMsg{appId_, version_});
}

bool RoomService::LeaveRoom(bool becomeInactive) {
  if (!inRoom_) return false;
  Send(LeaveMsg{becomeInactive});
  // The local room goes at once, but OnLeftRoom waits for the server's LeftMsg.
  ForgetRoom();
  leaving_ = true;
  return true;
}

void RoomService::SetOpen(bool open) {
  if (!inRoom_) return;
  room_.options.open = open;
  Send(SetOpenMsg{open});
}

std::shared_ptr<NetworkView> RoomService::Instantiate(const std::string& name, Vector2 position) {
  if (!inRoom_) return nullptr;
  // Each actor numbers its objects from 1 in its own block: actor 2's first is 2 *
  // kObjectIdsPerActor + 1. Ids stay distinct between devices as long as nextObject_ is below
  // kObjectIdsPerActor.
  const int64_t id = room_.actor * kObjectIdsPerActor + nextObject_++;
  auto view = std::make_shared<NetworkView>(this, id, name, room_.actor, true, position);
  views_.push_back(view);
  Send(InstantiateMsg{id, name, position.x, position.y});
  return view;
}

void RoomService::SendCall(int64_t id, const std::string& method, std::vector<float> values) {
  if (inRoom_) Send(CallMsg{id, method, std::move(values)});
}

// Listeners are not owned, so each must be removed before it is destroyed. Adding one twice has no
// effect.
void RoomService::AddListener(RoomListener* listener) {
  if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
    listeners_.push_back(listener);
}

void RoomService::RemoveListener(RoomListener* listener) { std::erase(listeners_, listener); }

// Walks a copy but checks the live list before each call: a listener removed by an earlier handler
// is skipped, and one added waits for the next notification.
template <class F>
void RoomService::Notify(F&& f) {
  const std::vector<RoomListener*> listeners = listeners_;  // a handler may add or remove one
  for (RoomListener* l : listeners)
    if (std::find(listeners_.begin(), listeners_.end(), l) != listeners_.end()) f(*l);
}

void RoomService::Send(const RoomMessage& message) {
  if (!link_) return;
  const bool stream = std::holds_alternative<StreamMsg>(message);
  link_->Send(stream ? RoomChannel::Stream : RoomChannel::Reliable, EncodeRoomMessage(message));
  // Any message counts as traffic, so a ping is needed only after kPingSeconds without one.
  lastSent_ = now_;
}

void RoomService::Service(double now) {
  // Set first, because Send() stamps lastSent_ with it.
  now_ = now;
  Receive();
  while (handling_ && !held_.empty()) {  // a handler may turn handling off: the rest waits
    const RoomMessage message = std::move(held_.front());
    held_.pop_front();
    Handle(message);
  }
  WriteStreams(now);
  if (state_ == State::Ready && now - lastSent_ >= kPingSeconds) Send(PingMsg{});
}

void RoomService::Receive() {
  if (!link_) return;
  for (const RoomLink::Packet& p : link_->Receive()) {
    DecodeResult r = DecodeRoomMessage(p.bytes.data(), p.bytes.size(), kFromServer);
    if (auto* m = std::get_if<RoomMessage>(&r)) {
      closeHeard_ = closeHeard_ || std::holds_alternative<ClosedMsg>(*m);
      held_.push_back(std::move(*m));
    } else {
      Log("room service: unreadable message from the server: " + std::get<DecodeError>(r).reason);
    }
  }
  // Checked after the packets are taken, so the last ones, perhaps with the server's reason, are
  // queued before "connection lost".
  if (link_->GetState() == RoomLink::State::Closed) {
    link_.reset();
    if (!closeHeard_) held_.push_back(ClosedMsg{"connection lost"});
  }
}

NetworkView* RoomService::FindView(int64_t id) const {
  auto it =
      std::find_if(views_.begin(), views_.end(), [&](const auto& v) { return v->Id() == id; });
  return it == views_.end() ? nullptr : it->get();
}

// Callers may still hold these views through shared pointers, so each is detached before the list
// lets go of it.
void RoomService::ForgetRoom() {
  for (auto& v : views_) v->Detach();
  views_.clear();
  inRoom_ = false;
  room_ = {};
}

void RoomService::Handle(const RoomMessage& message) {
  if (IsRoomMessage(message) && (!inRoom_ || leaving_)) return;
  std::visit(
      [&](const auto& m) {
        using M = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<M, WelcomeMsg>) {
          state_ = State::Ready;
          // Reading the flag also clears it, so the welcome after a later plain Connect() is
          // announced again.
          if (std::exchange(redirecting_, false)) {
            if (asked_) Send(*asked_);
            return;
          }
          Notify([](RoomListener& l) { l.OnConnectedToServer(); });
        } else if constexpr (std::is_same_v<M, ClosedMsg>) {
          Log("room service: disconnected: " + m.reason);
          if (link_) link_->Close();
          link_.reset();
          // The state is reset before listeners hear of it, so a handler can call Connect()
          // straight away.
          state_ = State::Offline;
          ForgetRoom();
          leaving_ = false;
          asked_.reset();
          redirecting_ = false;
          Notify([&](RoomListener& l) { l.OnDisconnected(m.reason); });
        } else if constexpr (std::is_same_v<M, JoinedMsg>) {
          Joined(m);
        } else if constexpr (std::is_same_v<M, RedirectMsg>) {
          Redirect(m);
        } else if constexpr (std::is_same_v<M, OpFailedMsg>) {
          // Cleared before the notification: a handler may ask again at once, for example create a
          // room after no match, and that new request must stay in asked_.
          asked_.reset();
          Notify([&](RoomListener& l) { l.OnRoomOperationFailed(m.op, m.code, m.message); });
        } else if constexpr (std::is_same_v<M, LeftMsg>) {
          leaving_ = false;
          Notify([](RoomListener& l) { l.OnLeftRoom(); });
        } else if constexpr (std::is_same_v<M, PlayerEnteredMsg>) {
          room_.actors.push_back(m.actor);
          Notify([&](RoomListener& l) { l.OnPlayerEntered(m.actor); });
        } else if constexpr (std::is_same_v<M, PlayerLeftMsg>) {
          std::erase(room_.actors, m.actor);
          // The message names the master after the departure; storing it first makes
          // IsMasterClient() right inside OnPlayerLeft.
          room_.master = m.master;
          Notify([&](RoomListener& l) { l.OnPlayerLeft(m.actor); });
        } else if constexpr (std::is_same_v<M, RoomOpenMsg>) {
          room_.options.open = m.open;
        } else if constexpr (std::is_same_v<M, ObjectCreatedMsg>) {
          ObjectCreated(m);
        } else if constexpr (std::is_same_v<M, ObjectRemovedMsg>) {
          auto it = std::find_if(views_.begin(), views_.end(),
                                 [&](const auto& v) { return v->Id() == m.id; });
          if (it == views_.end()) return;
          // This copy keeps the view alive for the listeners once it is off the list.
          const std::shared_ptr<NetworkView> view = *it;
          views_.erase(it);
          view->Detach();
          Notify([&](RoomListener& l) { l.OnNetworkObjectRemoved(*view); });
        } else if constexpr (std::is_same_v<M, CalledMsg>) {
          if (NetworkView* v = FindView(m.id); v && !v->IsMine()) v->Deliver(m.method, m.values);
        } else if constexpr (std::is_same_v<M, StreamMsg>) {
          if (NetworkView* v = FindView(m.id); v && !v->IsMine()) v->Read(m.values);
        }
      },
      message);
}

void RoomService::Joined(const JoinedMsg& m) {
  asked_.reset();
  // Must precede the assignment, because it empties room_ as well as the views.
  ForgetRoom();
  room_ = m;
  inRoom_ = true;
  leaving_ = false;
  nextObject_ = 1;
  Notify([](RoomListener& l) { l.OnJoinedRoom(); });
}

void RoomService::ObjectCreated(const ObjectCreatedMsg& m) {
  // A repeated id keeps the view already there and notifies nobody.
  if (FindView(m.id)) return;
  auto view = std::make_shared<NetworkView>(this, m.id, m.name, m.owner, m.owner == room_.actor,
                                            Vector2{m.x, m.y});
  views_.push_back(view);
  Notify([&](RoomListener& l) { l.OnNetworkObjectCreated(*view); });
}

void RoomService::WriteStreams(double now) {
  if (!inRoom_ || !link_) return;
  // A small allowance, so that a frame time that adds up to the period in floating point
  // still writes on that frame.
  constexpr double kSlack = 1e-6;
  if (now + kSlack < nextStream_) return;
  const double period = 1.0 / sendRate_;
  // Stepping by the period keeps the rhythm: due at 1.00 and written at 1.01, the next is due at
  // 1.05. After a long gap, say written at 1.20, 1.05 is already past, so it becomes 1.25 and no
  // burst follows.
  nextStream_ += period;
  if (nextStream_ <= now) nextStream_ = now + period;
  for (const auto& view : views_) {
    if (!view->IsMine()) continue;
    std::vector<float> values = view->Write();
    if (!values.empty()) Send(StreamMsg{view->Id(), std::move(values)});
  }
}

}  // namespace sky
