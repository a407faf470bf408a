#pragma once
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/vector2.h"
#include "platform/net/network_view.h"
#include "platform/net/room_link.h"
#include "platform/net/room_listener.h"
#include "protocol/room_message.h"

namespace sky {

class Engine;

// The game's room service: connect, matchmaking, the current room, network objects with their
// remote calls and state streams, message handling on and off, and the notifications of
// RoomListener. It talks to the server through a RoomLink (ENet, or the in-process network) and
// runs on the main thread: Service() takes what has arrived and, while message handling is on,
// hands it out in order; while it is off everything is held back, never dropped.
class RoomService {
 public:
  using LinkFactory = std::function<std::unique_ptr<RoomLink>()>;
  // Opens a link to another server of the same directory, for a redirect.
  using RedirectFactory =
      std::function<std::unique_ptr<RoomLink>(const std::string& host, uint16_t port)>;
  using LogFn = std::function<void(const std::string&)>;
  static constexpr int kDefaultSendRate = 20;
  // A request sent on more often than this (rooms that keep filling as the device arrives)
  // fails as if nothing was found.
  static constexpr int kMostRedirects = 3;
  static constexpr double kPingSeconds =
      5.0;  // keeps a quiet connection inside the server's idle time-out

  RoomService(LinkFactory makeLink, std::string appId, std::string version);
  ~RoomService();
  RoomService(const RoomService&) = delete;
  RoomService& operator=(const RoomService&) = delete;

  // Runs Service() at the first step of every frame of `engine` (through Engine::Post), with
  // the engine's time and debug log, until Detach.
  void Attach(Engine& engine);
  void Detach();
  void Service(double now);
  void SetLog(LogFn log) { log_ = std::move(log); }
  // How to follow a server that sends a request on to another; without it, the request fails.
  void SetRedirectLinks(RedirectFactory makeLink) { redirectLinks_ = std::move(makeLink); }

  // False, with no effect, while connecting or connected.
  bool Connect();
  bool IsConnectedAndReady() const { return state_ == State::Ready; }
  bool IsConnecting() const { return state_ == State::Connecting; }
  void Disconnect();
  void SetSendRate(int perSecond);
  int SendRate() const { return sendRate_; }

  // Matchmaking: false, with nothing sent, unless ready and out of a room (or, for a room name,
  // when the name is empty). The answer is OnJoinedRoom or OnRoomOperationFailed.
  bool JoinRandomRoom();
  bool CreateRoom(const std::string& name, const RoomOptions& options);
  bool JoinOrCreateRoom(const std::string& name, const RoomOptions& options);
  // Leaves at once; with becomeInactive the device's network objects stay in the room.
  bool LeaveRoom(bool becomeInactive = true);

  bool InRoom() const { return inRoom_; }
  const std::string& RoomName() const { return room_.name; }
  int PlayerCount() const { return inRoom_ ? static_cast<int>(room_.actors.size()) : 0; }
  bool IsOpen() const { return inRoom_ && room_.options.open; }
  void SetOpen(bool open);
  bool IsMasterClient() const { return inRoom_ && room_.master == room_.actor; }
  int LocalActor() const { return inRoom_ ? room_.actor : 0; }

  // A network object owned by this device, shown on the others; null when not in a room.
  std::shared_ptr<NetworkView> Instantiate(const std::string& name, Vector2 position);
  // The current room's objects in creation order.
  const std::vector<std::shared_ptr<NetworkView>>& Views() const { return views_; }

  void SetMessageHandling(bool on) { handling_ = on; }
  bool MessageHandling() const { return handling_; }
  size_t HeldBack() const { return held_.size(); }

  void AddListener(RoomListener* listener);
  void RemoveListener(RoomListener* listener);

  // NetworkView's side.
  void SendCall(int64_t id, const std::string& method, std::vector<float> values = {});

 private:
  enum class State { Offline, Connecting, Ready };

  void Receive();
  void Handle(const RoomMessage& message);
  void Joined(const JoinedMsg& m);
  void Ask(RoomMessage request);
  void Redirect(const RedirectMsg& m);
  void ObjectCreated(const ObjectCreatedMsg& m);
  void ForgetRoom();
  void WriteStreams(double now);
  void Send(const RoomMessage& message);
  NetworkView* FindView(int64_t id) const;
  template <class F>
  void Notify(F&& f);
  void Log(const std::string& line) const {
    if (log_) log_(line);
  }

  LinkFactory makeLink_;
  RedirectFactory redirectLinks_;
  std::string appId_;
  std::string version_;
  std::unique_ptr<RoomLink> link_;
  State state_ = State::Offline;
  bool closeHeard_ = false;  // the server said why it closed the connection
  // The matchmaking request waiting for its answer, asked again on the server it was sent on to.
  std::optional<RoomMessage> asked_;
  int redirects_ = 0;
  bool redirecting_ = false;  // connecting to that server: its welcome is not news to listeners
  LogFn log_;

  bool inRoom_ = false;
  bool leaving_ =
      false;  // what arrives until the server confirms the leave belongs to the old room
  JoinedMsg room_;
  int64_t nextObject_ = 1;
  std::vector<std::shared_ptr<NetworkView>> views_;

  bool handling_ = true;
  std::deque<RoomMessage> held_;
  std::vector<RoomListener*> listeners_;

  int sendRate_ = kDefaultSendRate;
  double nextStream_ = 0;
  double lastSent_ = 0;
  double now_ = 0;

  Engine* engine_ = nullptr;
  std::shared_ptr<int> attachment_;  // the posted work runs only while this lives
};

}  // namespace sky
