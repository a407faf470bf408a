#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "servers/rooms/room_logic.h"

typedef struct _ENetHost ENetHost;
typedef struct _ENetPeer ENetPeer;

namespace sky {

// The room logic served over ENet: channel 0 reliable and ordered (room operations, object
// creation, remote calls), channel 1 unreliable and sequenced (state streams). Either the
// caller services it (the standalone server) or it runs on a thread of its own (the game hosting
// its own room server).
class EnetRoomHost : public RoomOutbox {
 public:
  // Without a directory the server keeps one of its own in memory.
  EnetRoomHost(RoomLimits limits, RoomLogic::LogFn log = {}, RoomDirectory* directory = nullptr);
  ~EnetRoomHost() override;

  // Binds host:port (port 0: a free one); false with a reason when it cannot.
  bool Listen(const std::string& host, uint16_t port, std::string* error = nullptr);
  uint16_t Port() const { return port_; }
  // One pass: waits up to `timeoutMs` for traffic, handles everything that came, sends.
  void Service(int timeoutMs);
  void StartThread();
  void Stop();
  // The server is stopping: every peer is closed with `reason` and new connections are turned
  // away with it. Service on until Connections() is 0 so the goodbyes go out.
  void BeginStop(const std::string& reason);
  // Peers ENet still holds, in any state but disconnected (goodbyes not yet acknowledged).
  size_t Connections() const;
  // Called after each pass that handled traffic with the seconds it spent on it (not waiting).
  void SetPassObserver(std::function<void(double)> observer) { passObserver_ = std::move(observer); }

  // Read from the servicing thread only.
  RoomLogic& Logic() { return logic_; }
  // Connections turned away by the cap of peers per address.
  uint64_t Refused() const { return refused_; }

  // RoomOutbox
  void Send(PeerId peer, RoomChannel channel, const std::vector<uint8_t>& bytes) override;
  void Close(PeerId peer) override;

 private:
  double Now() const;
  void Forget(ENetPeer* peer);
  void Refuse(ENetPeer* peer, const std::string& reason);

  RoomLogic logic_;
  RoomLogic::LogFn log_;
  int maxPeersPerAddress_;
  std::map<uint32_t, int> fromAddress_;  // accepted peers by IPv4 address
  uint64_t refused_ = 0;
  std::string stopping_;  // the reason, once stopping
  std::function<void(double)> passObserver_;
  size_t maxPeers_;
  ENetHost* host_ = nullptr;
  uint16_t port_ = 0;
  PeerId nextPeer_ = 1;
  std::map<PeerId, ENetPeer*> peers_;
  double start_;
  std::atomic<bool> running_{false};
  std::thread thread_;
};

}  // namespace sky
