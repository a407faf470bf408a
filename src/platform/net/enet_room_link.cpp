/*
 * Runs one ENet connection on its own thread, which the main thread reaches only through the
 * shared Wire. Send and Receive touch the two queues under the Wire's mutex, while the state and
 * the closing and finished flags are atomics. Run connects, then alternates between flushing
 * outgoing packets and servicing ENet until either side closes, and ends an open connection with a
 * timed goodbye. The host and peer are used on that thread alone.
 */
#include "platform/net/enet_room_link.h"

#include <chrono>
#include <utility>

#include <enet/enet.h>

#include "platform/net/enet_goodbyes.h"
#include "platform/net/enet_init.h"

namespace sky {
namespace {

constexpr enet_uint32 kServiceMs = 2;
// A server that stops answering is given up after 3 to 10 seconds (ENet's defaults are 5 to 30).
constexpr enet_uint32 kTimeoutMinMs = 3000;
constexpr enet_uint32 kTimeoutMaxMs = 10000;

}  // namespace

EnetRoomLink::EnetRoomLink(const std::string& host, uint16_t port, const std::string& from,
                           double goodbyeSeconds) {
  EnsureEnetStarted();
  EnetGoodbyes::Instance();  // made after ENet's start, so it is gone before ENet's end at exit
  // The thread gets its own copies of the wire_ pointer and the strings, so it can go on after the
  // link is destroyed.
  thread_ = std::thread(&EnetRoomLink::Run, wire_, host, port, from, goodbyeSeconds);
}

EnetRoomLink::~EnetRoomLink() { Close(); }

void EnetRoomLink::Send(RoomChannel channel, std::vector<uint8_t> bytes) {
  if (GetState() == State::Closed) return;
  std::lock_guard<std::mutex> lock(wire_->mutex);
  wire_->outgoing.push_back({channel, std::move(bytes)});
}

std::vector<RoomLink::Packet> EnetRoomLink::Receive() {
  std::lock_guard<std::mutex> lock(wire_->mutex);
  return std::exchange(wire_->incoming, {});
}

RoomLink::State EnetRoomLink::GetState() const {
  // closed_ answers at once, while the wire may still say Open during the goodbye.
  return closed_ ? State::Closed : wire_->state.load();
}

void EnetRoomLink::Close() {
  if (closed_) return;
  closed_ = true;
  wire_->closing = true;
  // The second argument points at the finished flag but shares ownership of the whole Wire, so the
  // flag stays readable after the link is gone.
  if (thread_.joinable()) EnetGoodbyes::Instance().Adopt(std::move(thread_), {wire_, &wire_->finished});
}

void EnetRoomLink::Run(const std::shared_ptr<Wire>& wire, const std::string& hostName,
                       uint16_t port, const std::string& from, double goodbyeSeconds) {
  ENetAddress local{};
  const bool bind = !from.empty() && enet_address_set_host(&local, from.c_str()) == 0;
  // A given address that does not resolve leaves host null and the link ends Closed, rather than
  // sending from one the system picks.
  ENetHost* host = from.empty() || bind
                       ? enet_host_create(bind ? &local : nullptr, 1, kRoomChannelCount, 0, 0)
                       : nullptr;
  ENetAddress address{};
  ENetPeer* peer = nullptr;
  if (host && enet_address_set_host(&address, hostName.c_str()) == 0) {
    address.port = port;
    peer = enet_host_connect(host, &address, kRoomChannelCount, 0);
  }
  if (!peer) {
    if (host) enet_host_destroy(host);
    wire->state = State::Closed;
    wire->finished = true;
    return;
  }
  enet_peer_timeout(peer, 0, kTimeoutMinMs, kTimeoutMaxMs);
  auto flush = [&] {
    std::vector<Packet> out;
    {
      // Only the swap is done under the lock, so the main thread's Send does not wait while
      // packets are built.
      std::lock_guard<std::mutex> lock(wire->mutex);
      out.swap(wire->outgoing);
    }
    for (Packet& p : out) {
      const bool reliable = p.channel == RoomChannel::Reliable;
      ENetPacket* packet = enet_packet_create(p.bytes.data(), p.bytes.size(),
                                              reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
      // ENet takes over the packet only when the send succeeds; otherwise it must be destroyed
      // here.
      if (enet_peer_send(peer, reliable ? 0 : 1, packet) != 0) enet_packet_destroy(packet);
    }
  };
  ENetEvent event;
  while (!wire->closing && wire->state != State::Closed) {
    // Until the connect event arrives, packets stay in the queue.
    if (wire->state == State::Open) flush();
    int got = enet_host_service(host, &event, kServiceMs);
    // The first event may take up to kServiceMs to come; the others already queued are drained
    // without waiting.
    while (got > 0) {
      if (event.type == ENET_EVENT_TYPE_CONNECT) {
        wire->state = State::Open;
      } else if (event.type == ENET_EVENT_TYPE_RECEIVE) {
        Packet p{event.channelID == 1 ? RoomChannel::Stream : RoomChannel::Reliable,
                 {event.packet->data, event.packet->data + event.packet->dataLength}};
        enet_packet_destroy(event.packet);
        std::lock_guard<std::mutex> lock(wire->mutex);
        wire->incoming.push_back(std::move(p));
      } else if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
        wire->state = State::Closed;
      }
      got = enet_host_check_events(host, &event);
    }
  }
  // A link closed while still connecting skips this, and its queued packets are dropped.
  if (wire->state == State::Open) {
    // What was queued goes out first; then a goodbye, so that the server sees the leave at once
    // rather than at its time-out.
    flush();
    enet_peer_disconnect_later(peer, 0);
    const auto until = std::chrono::steady_clock::now() +
                       std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                           std::chrono::duration<double>(goodbyeSeconds));
    while (std::chrono::steady_clock::now() < until) {
      const int r = enet_host_service(host, &event, kServiceMs);
      if (r < 0 || (r > 0 && event.type == ENET_EVENT_TYPE_DISCONNECT)) break;
      if (r > 0 && event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
    }
  }
  enet_host_destroy(host);
  wire->state = State::Closed;
  // Set last, because EnetGoodbyes joins the thread once it sees this flag.
  wire->finished = true;
}

}  // namespace sky
