/*
 * Runs several simulated devices side by side in one process and lets them meet in rooms. Parse
 * sorts the command line into words for every device and values aimed at one, and builds a
 * SimOptions for each. The constructor gives each device a Simulator and a RoomService, linked
 * either to one shared in-process network or to real servers. The run then moves all devices one
 * frame at a time, with network and device time both derived from frames_, and Dump reports the
 * devices and the in-process rooms.
 */
#include "app/device_pair_runner.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <thread>
#include <tuple>

#include "app/option_values.h"
#include "app/simulator.h"
#include "app/world_dump.h"
#include "platform/scene/engine.h"
#include "platform/net/enet_room_link.h"
#include "servers/rooms/local_room_link.h"
#include "servers/rooms/local_room_network.h"
#include "platform/net/room_service.h"

namespace sky {

namespace {

constexpr int kMostDevices = 8;

// "N:VALUE" names device N; a value without the prefix is for every device (0).
std::pair<int, std::string> DevicePrefix(const std::string& flag, const std::string& value,
                                         int devices) {
  const size_t colon = value.find(':');
  const size_t eq = value.find('=');
  if (colon == std::string::npos || colon == 0 || (eq != std::string::npos && eq < colon) ||
      value.find_first_not_of("0123456789") != colon)
    return {0, value};
  const int device = std::stoi(value.substr(0, colon));
  // Zero is the result for "every device", so a written "0:" is refused instead of being taken for
  // it.
  if (device < 1 || device > devices)
    throw std::invalid_argument(flag + " " + value + ": there is no device " +
                                std::to_string(device));
  return {device, value.substr(colon + 1)};
}

// --rooms [D:]HOST:PORT: an address without a device is every device's, one with a device that
// device's alone; either none or every device has one.
std::vector<RoomAddress> RoomsOfEachDevice(
    const std::vector<std::tuple<int, std::string, std::string>>& targeted, int devices) {
  std::vector<std::optional<RoomAddress>> of(static_cast<size_t>(devices));
  bool any = false;
  for (int pass = 0; pass < 2; ++pass)  // for every device first, then each device's own
    for (const auto& [unused, flag, text] : targeted) {
      if (flag != "--rooms") continue;
      const auto [device, v] = DevicePrefix(flag, text, devices);
      // Pass 0 takes the addresses without a device and pass 1 those with one, so a device's own
      // address wins whatever the order. With two devices, "2:b:7000" followed by "a:7000" gives a
      // to device 1 and b to device 2. Within a pass the later one wins.
      if ((device != 0) != (pass == 1)) continue;
      const RoomAddress where = RoomAddress::Parse(v);
      any = true;
      for (int d = 1; d <= devices; ++d)
        if (device == 0 || device == d) of[static_cast<size_t>(d - 1)] = where;
    }
  std::vector<RoomAddress> rooms;
  // An empty list tells the runner to use the in-process network.
  if (!any) return rooms;
  for (int d = 1; d <= devices; ++d) {
    // Reached when addresses were given only by device and one was left out, such as "1:a:7000"
    // alone for two devices.
    if (!of[static_cast<size_t>(d - 1)])
      throw std::invalid_argument("--rooms names no server for device " + std::to_string(d) +
                                  ": give every device one, as in --rooms " +
                                  std::to_string(d) + ":HOST:PORT");
    rooms.push_back(*of[static_cast<size_t>(d - 1)]);
  }
  return rooms;
}

}  // namespace

struct DevicePairRunner::DeviceRun {
  std::unique_ptr<Simulator> sim;
  std::unique_ptr<RoomService> rooms;
  // The engine goes first: its components let go of the room service as they end.
  ~DeviceRun() {
    // Left to themselves the members would go in reverse order, the service before the engine that
    // still points to it. The service can be null when the constructor throws before making it,
    // for example over an unreadable input file.
    if (rooms) rooms->Detach();
    sim.reset();
    rooms.reset();
  }
};

// Looks for the exact word, as Parse does, so "--devices=2" does not count.
bool DevicePairRunner::Wanted(const std::vector<std::string>& args) {
  return std::find(args.begin(), args.end(), "--devices") != args.end();
}

const char* DevicePairRunner::Usage() {
  return "       skyhop-sim --devices N [--input FILE]... [--latency MS] [--loss PERCENT]\n"
         "                  [--rooms [D:]HOST:PORT]... [--pref [D:]KEY=KIND:VALUE]... [--character "
         "[D:]1|2]\n"
         "                  [--data [D:]DIR] [--shot D:T FILE.png]... [--dump FILE|-]\n"
         "                  and the one-device options\n";
}

DevicePairRunner::Options DevicePairRunner::Parse(const std::vector<std::string>& args) {
  Options o;
  std::vector<std::string> shared;
  std::vector<std::string> inputs;
  std::vector<std::tuple<int, std::string, std::string>> targeted;  // device (0: all), flag, value
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Moves i onto the value, so the loop's own step then passes it. The next word is taken
    // whatever it looks like, even another option's name.
    auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw std::invalid_argument(a + " needs a value");
      return args[++i];
    };
    if (a == "--devices") {
      o.devices = static_cast<int>(OptionValues::WholeNumber(a, value(), 1, kMostDevices));
    } else if (a == "--latency") {
      o.latencySeconds = OptionValues::Number(a, value(), 0, 10000) / 1000.0;
    } else if (a == "--loss") {
      o.lossPercent = static_cast<int>(OptionValues::WholeNumber(a, value(), 0, 100));
    } else if (a == "--rooms") {
      // The 0 is only a placeholder: the prefix stays in the text and is read after the loop, when
      // the final number of devices is known.
      targeted.emplace_back(0, a, value());
    } else if (a == "--input") {
      inputs.push_back(value());
      if (inputs.back() == "-")
        throw std::invalid_argument("--input -: with several devices each script is a file");
    } else if (a == "--pref" || a == "--character" || a == "--data") {
      targeted.emplace_back(0, a, value());
    } else if (a == "--dump") {
      o.dumpFile = value();
    } else if (a == "--shot") {
      const std::string at = value();
      const std::string file = value();
      // Without a device, every one of them would write its picture to the same file.
      if (DevicePrefix(a, at, o.devices).first == 0)
        throw std::invalid_argument("--shot " + at + ": name the device, as in --shot 2:" + at +
                                    " FILE.png");
      // Time and file travel as one string, joined by a line break, because a targeted entry holds
      // a single value.
      targeted.emplace_back(0, a, at + "\n" + file);
    } else {
      // Words not known here, including the values of one-device options, keep their order and are
      // left for SimOptions to judge.
      shared.push_back(a);
    }
  }
  if (static_cast<int>(inputs.size()) > o.devices)
    throw std::invalid_argument("--input given " + std::to_string(inputs.size()) + " times for " +
                                std::to_string(o.devices) + " devices");
  // Parsed once without any device's own values, for what the whole run shares: the frame length,
  // the duration and the base seed.
  o.shared = SimOptions::Parse(shared);
  o.rooms = RoomsOfEachDevice(targeted, o.devices);
  for (int d = 1; d <= o.devices; ++d) {
    std::vector<std::string> own = shared;
    // Scripts are dealt out in order: with two for three devices, device 3 gets none.
    if (d <= static_cast<int>(inputs.size())) own.insert(own.end(), {"--input", inputs[d - 1]});
    for (const auto& [unused, flag, text] : targeted) {
      // Room addresses decide the links and are already in o.rooms; they are not passed on to
      // SimOptions.
      if (flag == "--rooms") continue;
      const auto [device, v] = DevicePrefix(flag, text, o.devices);
      if (device != 0 && device != d) continue;
      // Two installations never share one data folder: an unprefixed one gets a folder per device.
      if (flag == "--shot") {  // "T\nFILE"
        // The device prefix is gone by now: "2:1.5" with out.png has become "1.5", a line break
        // and "out.png", which is split back into the option's two values.
        const size_t cut = v.find('\n');
        own.insert(own.end(), {flag, v.substr(0, cut), v.substr(cut + 1)});
        continue;
      }
      // "--data run" becomes "run/device2" for device 2, while "--data 2:run" is used as written.
      const std::string value =
          (flag == "--data" && device == 0) ? v + "/device" + std::to_string(d) : v;
      own.insert(own.end(), {flag, value});
    }
    SimOptions device = SimOptions::Parse(own);
    // Each device gets a seed of its own that still follows from the shared one: 7 gives 7, 8 and
    // 9 for three devices.
    device.seed = o.shared.seed + static_cast<uint64_t>(d - 1);
    o.perDevice.push_back(std::move(device));
  }
  return o;
}

DevicePairRunner::DevicePairRunner(Options options, const SimParts& parts) : options_(std::move(options)) {
  for (size_t i = 0; i < options_.perDevice.size(); ++i) {
    const SimOptions& o = options_.perDevice[i];
    auto run = std::make_unique<DeviceRun>();
    run->sim = std::make_unique<Simulator>(o, parts);
    if (!o.inputFile.empty()) {
      std::ifstream in(o.inputFile);
      if (!in) throw std::runtime_error("cannot read input file " + o.inputFile);
      run->sim->SetScript(InputScript::Parse(in, o.dt));
    }
    Engine& engine = run->sim->GetEngine();
    const RoomLimits limits = RoomLimits::FromSettings(engine.GetSettings());
    // The first device creates the network, with the limits from its own settings, and the later
    // ones join it. With real servers it stays null, which the other methods test for.
    if (!network_ && options_.rooms.empty())
      network_ = std::make_unique<LocalRoomNetwork>(limits, options_.latencySeconds,
                                                    options_.lossPercent, options_.shared.seed);
    RoomService::LinkFactory link;
    if (!options_.rooms.empty()) {
      // Captured by value, since the service may call the factory long after this loop step has
      // ended.
      const RoomAddress where = options_.rooms.at(i);
      link = [where] { return std::make_unique<EnetRoomLink>(where.host, where.port); };
    } else {
      // The factory keeps a plain pointer, so the network must outlive every service that may
      // still make a link.
      LocalRoomNetwork* net = network_.get();
      link = [net] { return std::make_unique<LocalRoomLink>(*net); };
    }
    run->rooms =
        std::make_unique<RoomService>(std::move(link), limits.appId, limits.protocolVersion);
    if (!options_.rooms.empty())
      run->rooms->SetRedirectLinks([](const std::string& host, uint16_t port) {
        return std::make_unique<EnetRoomLink>(host, port);
      });
    engine.SetRooms(run->rooms.get());
    run->rooms->Attach(engine);
    devices_.push_back(std::move(run));
  }
}

// Defined here, where DeviceRun is a complete type that can be deleted.
DevicePairRunner::~DevicePairRunner() = default;

Simulator& DevicePairRunner::Device(int index) {
  // The index starts at 0, unlike the device numbers of the command line: index 1 is device 2. One
  // out of range throws std::out_of_range, and so does a negative one, which turns into a huge
  // size_t.
  return *devices_.at(static_cast<size_t>(index))->sim;
}
RoomService& DevicePairRunner::Rooms(int index) {
  return *devices_.at(static_cast<size_t>(index))->rooms;
}

void DevicePairRunner::Begin() {
  for (auto& d : devices_) d->sim->Begin();
}

void DevicePairRunner::FrameOfEveryDevice() {
  const double dt = options_.shared.dt;
  // The network is brought to the frame's start, then each device in turn to its end: with 0.02 s
  // frames, frame 3 has them at 0.06 and 0.08. Multiplying the frame count avoids the rounding
  // error that a running sum would gather.
  if (network_) network_->Advance(static_cast<double>(frames_) * dt);
  for (auto& d : devices_) d->sim->RunUntil(static_cast<double>(frames_ + 1) * dt);
  ++frames_;
}

void DevicePairRunner::RunUntil(double seconds) {
  // The time is counted from the start of the run, so one already reached adds no frames. Rounding
  // matters: 0.3 / 0.1 comes out just under 3, and cutting it off would lose a frame.
  const auto total = static_cast<long long>(std::llround(seconds / options_.shared.dt));
  // The clock's origin of frame 0, so that a run in many short calls keeps to the clock too.
  const auto start = std::chrono::steady_clock::now() -
                     std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                         std::chrono::duration<double>(static_cast<double>(frames_) * options_.shared.dt));
  // After 100 earlier frames of 0.02 s the origin lies 2 s back, so frame 101 is held until 2.02 s
  // after it, 20 ms from now. When frames run late the wait returns at once and they catch up.
  // In-process runs never wait.
  while (frames_ < total) {
    FrameOfEveryDevice();
    // A real server answers in real time: keep the frames to the clock.
    if (!options_.rooms.empty())
      std::this_thread::sleep_until(
          start + std::chrono::duration<double>(static_cast<double>(frames_) * options_.shared.dt));
  }
}

void DevicePairRunner::Run() {
  Begin();
  RunUntil(options_.shared.seconds);
}

nlohmann::ordered_json DevicePairRunner::Dump() const {
  nlohmann::ordered_json out;
  out["devices"] = nlohmann::ordered_json::array();
  for (const auto& d : devices_) out["devices"].push_back(d->sim->Dump());
  out["rooms"] = nlohmann::ordered_json::array();
  // With real servers there is no network here to read rooms from, so the key stays as an empty
  // array.
  if (!network_) return out;
  for (const auto& room : network_->Logic().Rooms()) {
    nlohmann::ordered_json r;
    r["name"] = room->Name();
    r["visible"] = room->Options().visible;
    r["open"] = room->Options().open;
    r["players"] = room->PlayerCount();
    r["master"] = room->Master();
    r["objects"] = nlohmann::ordered_json::array();
    for (const Room::Object& o : room->Objects())
      r["objects"].push_back(
          {{"id", o.id}, {"name", o.name}, {"owner", o.owner}, {"x", o.x}, {"y", o.y}});
    out["rooms"].push_back(std::move(r));
  }
  return out;
}

int DevicePairRunner::Main(const std::vector<std::string>& args, const SimParts& parts) {
  const Options options = Parse(args);
  DevicePairRunner runner(options, parts);
  runner.Run();
  // The runner took a copy of the options, so they can still be read here.
  if (!options.dumpFile.empty()) WorldDump::Write(runner.Dump(), options.dumpFile);
  return 0;
}

}  // namespace sky
