#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "platform/net/room_link.h"
#include "servers/rooms/room_logic.h"

namespace sky {

// The room server in this process, with a network of its own: every packet arrives a fixed
// one-way latency after it was sent, in order, and stream packets are lost at a seeded rate.
// Nothing runs by itself: Advance(now) delivers what is due, so a run is the same every time.
class LocalRoomNetwork : public RoomOutbox {
 public:
  using Packet = RoomLink::Packet;

  explicit LocalRoomNetwork(RoomLimits limits = {}, double latencySeconds = 0.0,
                            int lossPercent = 0, uint64_t seed = 1, RoomLogic::LogFn log = {});

  // A new client connection; the server hears of it after the latency.
  PeerId Connect();
  void SendToServer(PeerId peer, RoomChannel channel, std::vector<uint8_t> bytes);
  void Disconnect(PeerId peer);
  // What has reached the client by the last Advance, in order.
  std::vector<Packet> TakeArrived(PeerId peer);
  // True once the server has closed the peer and everything it sent before has arrived.
  bool IsClosed(PeerId peer) const;

  // Delivers everything due by `now`, both ways, then runs the server's idle check.
  void Advance(double now);
  double Now() const { return now_; }

  RoomLogic& Logic() { return logic_; }

  // RoomOutbox
  void Send(PeerId peer, RoomChannel channel, const std::vector<uint8_t>& bytes) override;
  void Close(PeerId peer) override;

 private:
  enum class Kind { Connect, Packet, Disconnect, Closed };
  struct InFlight {
    double due = 0;
    Kind kind = Kind::Packet;
    Packet packet;
  };
  struct Client {
    std::deque<InFlight> toServer;
    std::deque<InFlight> toClient;
    std::vector<Packet> arrived;
    bool closed = false;
    bool gone = false;  // disconnected by the client
  };
  bool Lost(RoomChannel channel);

  double latency_;
  int lossPercent_;
  std::mt19937_64 random_;
  double now_ = 0;
  PeerId nextPeer_ = 1;
  std::map<PeerId, Client> clients_;
  RoomLogic logic_;
};

}  // namespace sky
