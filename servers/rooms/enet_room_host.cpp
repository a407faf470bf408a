#include "servers/rooms/enet_room_host.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include <enet/enet.h>

#include "platform/net/enet_init.h"
#include "protocol/room_codec.h"

namespace sky {
namespace {

// ENet reassembles a packet before anyone sees it; past this size it drops it unread. Below it,
// an oversized message reaches the logic, which closes its sender with a reason.
constexpr size_t kLargestAssembledPacket = 64 * 1024;
// The socket holds what comes in while a tick's sends go out, and a tick's sends: with ENet's own
// 256 KiB a tick's burst at 750 rooms dropped packets, and a lost reliable one waits for its
// resend. (The system's net.core.rmem_max and wmem_max cap it.)
constexpr int kSocketBufferBytes = 4 * 1024 * 1024;

double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

EnetRoomHost::EnetRoomHost(RoomLimits limits, RoomLogic::LogFn log, RoomDirectory* directory)
    : logic_(limits, *this, log, directory),
      log_(std::move(log)),
      maxPeersPerAddress_(limits.maxPeersPerAddress),
      maxPeers_(
          std::min<size_t>(static_cast<size_t>(limits.maxPeers), ENET_PROTOCOL_MAXIMUM_PEER_ID)),
      sendTick_(limits.sendTickMs / 1000.0),
      start_(SteadySeconds()) {
  EnsureEnetStarted();
}

EnetRoomHost::~EnetRoomHost() {
  Stop();
  for (auto& [id, peer] : peers_)
    for (const Queued& q : peer.queued) enet_packet_destroy(q.packet);
  if (host_) enet_host_destroy(host_);
}

double EnetRoomHost::Now() const { return SteadySeconds() - start_; }

bool EnetRoomHost::Listen(const std::string& host, uint16_t port, std::string* error) {
  ENetAddress address{};
  if (enet_address_set_host(&address, host.c_str()) != 0) {
    if (error) *error = "unknown host " + host;
    return false;
  }
  address.port = port;
  host_ = enet_host_create(&address, maxPeers_, kRoomChannelCount, 0, 0);
  if (!host_) {
    if (error) *error = "cannot listen on " + host + ":" + std::to_string(port);
    return false;
  }
  host_->maximumPacketSize = kLargestAssembledPacket;
  enet_socket_set_option(host_->socket, ENET_SOCKOPT_RCVBUF, kSocketBufferBytes);
  enet_socket_set_option(host_->socket, ENET_SOCKOPT_SNDBUF, kSocketBufferBytes);
  port_ = host_->address.port;
  return true;
}

void EnetRoomHost::Service(int timeoutMs) {
  int wait = timeoutMs;
  if (!queuedPeers_.empty())
    wait = std::clamp(static_cast<int>(std::ceil((nextSend_ - Now()) * 1000.0)), 0, timeoutMs);
  ENetEvent event;
  int got = enet_host_service(host_, &event, static_cast<enet_uint32>(wait));
  const bool handled = got > 0;
  const double began = SteadySeconds();
  while (got > 0) {
    switch (event.type) {
      case ENET_EVENT_TYPE_CONNECT: {
        const uint32_t address = event.peer->address.host;
        if (!stopping_.empty()) {
          Refuse(event.peer, stopping_);
          break;
        }
        if (fromAddress_[address] >= maxPeersPerAddress_) {
          ++refused_;
          Refuse(event.peer, "too many connections from this address");
          // One line per refused peer would let the flood fill the log; the figures count them.
          if ((refused_ == 1 || refused_ % 1000 == 0) && log_)
            log_("refused a connection: too many from one address (" + std::to_string(refused_) +
                 " so far)");
          break;
        }
        ++fromAddress_[address];
        const PeerId id = nextPeer_++;
        event.peer->data = reinterpret_cast<void*>(static_cast<uintptr_t>(id));
        peers_[id] = Peer{event.peer, {}};
        logic_.Connected(id, Now());
        break;
      }
      case ENET_EVENT_TYPE_RECEIVE: {
        const auto id = static_cast<PeerId>(reinterpret_cast<uintptr_t>(event.peer->data));
        const auto channel = event.channelID == 1 ? RoomChannel::Stream : RoomChannel::Reliable;
        if (id != kNoPeer)
          logic_.Received(id, channel, event.packet->data, event.packet->dataLength, Now());
        enet_packet_destroy(event.packet);
        break;
      }
      case ENET_EVENT_TYPE_DISCONNECT: {
        const auto id = static_cast<PeerId>(reinterpret_cast<uintptr_t>(event.peer->data));
        event.peer->data = nullptr;
        if (auto it = peers_.find(id); it != peers_.end()) {
          for (const Queued& q : it->second.queued) enet_packet_destroy(q.packet);
          peers_.erase(it);
          Forget(event.peer);
          logic_.Disconnected(id);
        }
        break;
      }
      case ENET_EVENT_TYPE_NONE:
        break;
    }
    got = enet_host_check_events(host_, &event);
  }
  logic_.Tick(Now());
  const double now = Now();
  const bool sending = !queuedPeers_.empty() && now >= nextSend_;
  if (sending) {
    FlushQueues();
    // The ticks keep their pace; one that came late starts the pace anew. After a quiet spell
    // the first message goes at once.
    nextSend_ += sendTick_;
    if (nextSend_ <= now) nextSend_ = now + sendTick_;
  }
  if ((handled || sending) && passObserver_) passObserver_(SteadySeconds() - began);
}

void EnetRoomHost::Send(PeerId peer, RoomChannel channel, const std::vector<uint8_t>& bytes) {
  auto it = peers_.find(peer);
  if (it == peers_.end()) return;
  const bool reliable = channel == RoomChannel::Reliable;
  ENetPacket* packet =
      enet_packet_create(bytes.data(), bytes.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
  if (!packet) return;
  std::vector<Queued>& queue = it->second.queued;
  if (queue.empty()) queuedPeers_.push_back(peer);
  queue.push_back(Queued{static_cast<uint8_t>(reliable ? 0 : 1), packet});
}

void EnetRoomHost::Release(Peer& peer) {
  for (const Queued& q : peer.queued)
    if (enet_peer_send(peer.enet, q.channel, q.packet) != 0) enet_packet_destroy(q.packet);
  peer.queued.clear();
}

void EnetRoomHost::FlushQueues() {
  // A peer closed since it was queued has had its queue released already.
  for (PeerId id : queuedPeers_)
    if (auto it = peers_.find(id); it != peers_.end()) Release(it->second);
  queuedPeers_.clear();
  // On a tick they go now; without one, at the start of the next pass, which comes at once.
  if (sendTick_ > 0) enet_host_flush(host_);
}

void EnetRoomHost::Close(PeerId peer) {
  auto it = peers_.find(peer);
  if (it == peers_.end()) return;
  // ENet disconnects once what it holds for the peer has gone out, so the queue (the reason is
  // its last message) goes to ENet first.
  Release(it->second);
  ENetPeer* enet = it->second.enet;
  enet->data = nullptr;  // its disconnect event is not news to the logic
  Forget(enet);
  enet_peer_disconnect_later(enet, 0);
  peers_.erase(it);
}

void EnetRoomHost::Forget(ENetPeer* peer) {
  auto it = fromAddress_.find(peer->address.host);
  if (it != fromAddress_.end() && --it->second <= 0) fromAddress_.erase(it);
}

void EnetRoomHost::Refuse(ENetPeer* peer, const std::string& reason) {
  const std::vector<uint8_t> bytes = EncodeRoomMessage(ClosedMsg{reason});
  ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
  if (enet_peer_send(peer, 0, packet) != 0) enet_packet_destroy(packet);
  peer->data = nullptr;
  enet_peer_disconnect_later(peer, 0);
}

void EnetRoomHost::BeginStop(const std::string& reason) {
  stopping_ = reason;
  logic_.CloseAll(reason);
}

size_t EnetRoomHost::Connections() const {
  size_t n = 0;
  for (size_t i = 0; i < host_->peerCount; ++i)
    if (host_->peers[i].state != ENET_PEER_STATE_DISCONNECTED) ++n;
  return n;
}

void EnetRoomHost::StartThread() {
  running_ = true;
  thread_ = std::thread([this] {
    while (running_) Service(5);
  });
}

void EnetRoomHost::Stop() {
  running_ = false;
  if (thread_.joinable()) thread_.join();
}

}  // namespace sky
