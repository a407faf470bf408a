#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "servers/rooms/room_logic.h"

typedef struct _ENetHost ENetHost;
typedef struct _ENetPeer ENetPeer;
typedef struct _ENetPacket ENetPacket;

namespace sky {

// The room logic served over ENet: channel 0 reliable and ordered (room operations, object
// creation, remote calls), channel 1 unreliable and sequenced (state streams). Either the
// caller services it (the standalone server) or it runs on a thread of its own (the game hosting
// its own room server).
// What the logic sends waits in the peer's queue until the next send tick (RoomLimits::
// sendTickMs), when every queue goes to ENet in order and is flushed: a peer gets one datagram a
// tick holding all its messages, not one per packet that came in, and none waits longer than a
// tick.
class EnetRoomHost : public RoomOutbox {
 public:
  // Without a directory the server keeps one of its own in memory.
  EnetRoomHost(RoomLimits limits, RoomLogic::LogFn log = {}, RoomDirectory* directory = nullptr);
  ~EnetRoomHost() override;

  // Binds host:port (port 0: a free one); false with a reason when it cannot.
  bool Listen(const std::string& host, uint16_t port, std::string* error = nullptr);
  uint16_t Port() const { return port_; }
  // One pass: waits up to `timeoutMs` for traffic (never past the next send tick), handles
  // everything that came, and sends what is queued once the tick is due.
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
  struct Queued {
    uint8_t channel;
    ENetPacket* packet;
  };
  struct Peer {
    ENetPeer* enet;
    std::vector<Queued> queued;  // in the order the logic sent them
  };

  double Now() const;
  // Hands the peer's queue to ENet, which sends it at its next pass.
  void Release(Peer& peer);
  // Every queue to ENet, and on a tick out on the wire.
  void FlushQueues();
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
  std::map<PeerId, Peer> peers_;
  std::vector<PeerId> queuedPeers_;  // peers whose queue is not empty, once each
  double sendTick_;                  // seconds; 0: after every pass
  double nextSend_ = 0;              // when the next tick is due (Now's clock)
  double start_;
  std::atomic<bool> running_{false};
  std::thread thread_;
};

}  // namespace sky
