/*
 * Gives the game a RoomService whose links go to the configured address, and starts a room server
 * inside the game when that address is local and free. The hosting attempt is part of making a
 * link, so nothing listens before the service first asks for one.
 */
#include "app/app_room_service.h"

#include <cstdio>

#include "platform/base/settings.h"
#include "platform/net/enet_room_link.h"

namespace sky {

AppRoomService::AppRoomService(const Settings& settings)
    : address_(RoomAddress::FromSettings(settings)),
      limits_(RoomLimits::FromSettings(settings)),
      service_([this] { return MakeLink(); }, limits_.appId, limits_.protocolVersion) {
  service_.SetRedirectLinks([](const std::string& host, uint16_t port) {
    return std::make_unique<EnetRoomLink>(host, port);
  });
}

AppRoomService::~AppRoomService() {
  // The link is dropped before the server. The server must also go here, not with the members: its
  // log callback locks hostLog_, which is declared after host_ and so would be destroyed first.
  service_.Disconnect();
  host_.reset();
}

std::unique_ptr<RoomLink> AppRoomService::MakeLink() {
  // A failed Listen leaves host_ null, so the next link tries again; a successful one is kept and
  // reused.
  if (!host_ && address_.IsOnThisMachine()) {
    // The server's own lines go to stderr: they come from its thread, not the game's.
    auto host = std::make_unique<EnetRoomHost>(limits_, [this](const std::string& line) {
      std::lock_guard<std::mutex> lock(hostLog_);
      std::fprintf(stderr, "skyhop rooms: %s\n", line.c_str());
    });
    if (host->Listen(address_.host, address_.port)) {
      std::fprintf(stderr, "skyhop rooms: nobody served %s, so this game serves it\n",
                   address_.ToString().c_str());
      host->StartThread();
      host_ = std::move(host);
    }
  }
  return std::make_unique<EnetRoomLink>(address_.host, address_.port);
}

}  // namespace sky
