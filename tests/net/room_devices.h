#pragma once
// Game-side room services over real ENet, each with a recorder of what it heard, serviced
// together until a condition holds or a bound runs out.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/enet_room_link.h"
#include "platform/net/room_service.h"
#include "room_recorder.h"

namespace sky::test {

struct RoomDevice {
  RoomDevice(const std::string& host, uint16_t port, std::string version, std::string from)
      : service([host, port, from] { return std::make_unique<EnetRoomLink>(host, port, from); },
                "skyhop", std::move(version)),
        heard(service) {
    service.SetRedirectLinks([from](const std::string& h, uint16_t p) {
      return std::make_unique<EnetRoomLink>(h, p, from);
    });
  }
  bool Heard(const std::string& line) const {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  bool HeardStart(const std::string& start) const {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.rfind(start, 0) == 0; });
  }
  RoomService service;
  RoomRecorder heard;
  std::vector<std::string> lines;  // everything heard so far
};

class RoomDevices {
 public:
  using Clock = std::chrono::steady_clock;

  RoomDevice& New(const std::string& host, uint16_t port, std::string version = "1",
                  std::string from = "") {
    devices_.push_back(
        std::make_unique<RoomDevice>(host, port, std::move(version), std::move(from)));
    return *devices_.back();
  }
  // A new device, connected and ready.
  RoomDevice& Ready(const std::string& host, uint16_t port, std::string from = "") {
    RoomDevice& d = New(host, port, "1", std::move(from));
    d.service.Connect();
    EXPECT_TRUE(Until([&] { return d.service.IsConnectedAndReady(); })) << host << ":" << port;
    return d;
  }
  // Services every device until `done` holds, for at most `seconds` (the whole suite runs at
  // once beside these servers).
  bool Until(const std::function<bool()>& done, double seconds = 10) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
      const double now = std::chrono::duration<double>(Clock::now() - start_).count();
      for (auto& d : devices_) {
        d->service.Service(now);
        for (auto& l : d->heard.Take()) d->lines.push_back(l);
      }
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }
  // A random search by `d`, asked again while it finds nothing, until it hears `joined`: a room
  // is listed in a shared directory from its server's directory thread just after its creator
  // hears it made, so a search right then can come before the listing (bounded).
  bool JoinRandomUntil(RoomDevice& d, const std::string& joined, double seconds = 10) {
    const auto failures = [&] { return std::count(d.lines.begin(), d.lines.end(), "failed 1"); };
    for (int tries = 0; tries < 20 && !d.Heard(joined); ++tries) {
      d.service.JoinRandomRoom();
      if (!Until([&] { return d.Heard(joined) || failures() > tries; }, seconds)) break;
    }
    return d.Heard(joined);
  }
  void Settle(double seconds = 0.2) {
    const auto until = Clock::now() + std::chrono::duration<double>(seconds);
    Until([&] { return Clock::now() > until; }, seconds + 1);
  }

 private:
  Clock::time_point start_ = Clock::now();
  std::vector<std::unique_ptr<RoomDevice>> devices_;
};

}  // namespace sky::test
