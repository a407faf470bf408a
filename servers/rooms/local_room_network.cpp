/*
 * Simulates both directions of a network with two queues per client, whose entries are due at the
 * current clock plus the latency. Client calls and the room logic's sends append to these queues;
 * Advance moves the clock and delivers what has come due, first to the logic and then to the
 * clients. The latency is the same for all entries, so a queue stays sorted as long as the clock
 * does not go back, and checking its front is enough.
 */
#include "servers/rooms/local_room_network.h"

#include <utility>

namespace sky {

LocalRoomNetwork::LocalRoomNetwork(RoomLimits limits, double latencySeconds, int lossPercent,
                                   uint64_t seed, RoomLogic::LogFn log)
    : latency_(latencySeconds),
      lossPercent_(lossPercent),
      random_(seed),
      logic_(std::move(limits), *this, std::move(log)) {}

// Draws a random number only for stream packets with loss turned on, so reliable traffic does not
// shift the sequence. At 30 percent, remainders 0 to 29 are lost.
bool LocalRoomNetwork::Lost(RoomChannel channel) {
  // The raw engine output, not a distribution: it is the same on every standard library.
  return channel == RoomChannel::Stream && lossPercent_ > 0 &&
         static_cast<int>(random_() % 100) < lossPercent_;
}

PeerId LocalRoomNetwork::Connect() {
  const PeerId peer = nextPeer_++;
  clients_[peer].toServer.push_back({now_ + latency_, Kind::Connect, {}});
  return peer;
}

void LocalRoomNetwork::SendToServer(PeerId peer, RoomChannel channel, std::vector<uint8_t> bytes) {
  auto it = clients_.find(peer);
  if (it == clients_.end() || it->second.gone || it->second.closed || Lost(channel)) return;
  it->second.toServer.push_back({now_ + latency_, Kind::Packet, {channel, std::move(bytes)}});
}

// Stops further sends and deliveries at once, while the server hears of it after the latency,
// behind packets already on the way. A second call does nothing.
void LocalRoomNetwork::Disconnect(PeerId peer) {
  auto it = clients_.find(peer);
  if (it == clients_.end() || it->second.gone) return;
  it->second.gone = true;
  it->second.toServer.push_back({now_ + latency_, Kind::Disconnect, {}});
}

void LocalRoomNetwork::Send(PeerId peer, RoomChannel channel, const std::vector<uint8_t>& bytes) {
  auto it = clients_.find(peer);
  if (it == clients_.end() || Lost(channel)) return;
  it->second.toClient.push_back({now_ + latency_, Kind::Packet, {channel, bytes}});
}

// Queued behind what was already sent, so the client gets the server's last messages before it
// turns closed.
void LocalRoomNetwork::Close(PeerId peer) {
  auto it = clients_.find(peer);
  if (it == clients_.end()) return;
  it->second.toClient.push_back({now_ + latency_, Kind::Closed, {}});
}

std::vector<LocalRoomNetwork::Packet> LocalRoomNetwork::TakeArrived(PeerId peer) {
  auto it = clients_.find(peer);
  if (it == clients_.end()) return {};
  return std::exchange(it->second.arrived, {});
}

bool LocalRoomNetwork::IsClosed(PeerId peer) const {
  auto it = clients_.find(peer);
  return it == clients_.end() || it->second.closed;
}

void LocalRoomNetwork::Advance(double now) {
  now_ = now;
  // Server side first, peers in the order they connected, so that a run never depends on timing.
  for (auto& [peer, client] : clients_) {
    while (!client.toServer.empty() && client.toServer.front().due <= now) {
      InFlight f = std::move(client.toServer.front());
      client.toServer.pop_front();
      if (f.kind == Kind::Connect)
        logic_.Connected(peer, now);
      else if (f.kind == Kind::Disconnect)
        logic_.Disconnected(peer);
      else
        logic_.Received(peer, f.packet.channel, f.packet.bytes.data(), f.packet.bytes.size(), now);
    }
  }
  // Runs between the two directions: with no latency, what the logic sends here or above is
  // already due and reaches the client below.
  logic_.Tick(now);
  for (auto& [peer, client] : clients_) {
    while (!client.toClient.empty() && client.toClient.front().due <= now) {
      InFlight f = std::move(client.toClient.front());
      client.toClient.pop_front();
      if (f.kind == Kind::Closed) {
        client.closed = true;
        client.toServer.clear();
      } else if (!client.closed && !client.gone) {
        client.arrived.push_back(std::move(f.packet));
      }
    }
  }
}

}  // namespace sky
