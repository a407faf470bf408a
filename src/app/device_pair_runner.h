#pragma once
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/sim_options.h"
#include "app/sim_parts.h"
#include "platform/net/room_address.h"

namespace sky {

class LocalRoomNetwork;
class RoomService;
class Simulator;

// Several devices in one headless run: one simulator per device, frame by frame in lockstep,
// against the in-process room server with a fixed one-way latency and seeded loss on the stream
// channel (or against real servers at --rooms, one for every device or each device its own of
// one directory, paced in real time, not repeatable). Device i
// runs with the seed + i - 1, so that two devices do not draw the same random room name.
// Each device's engine holds its own class-wide values (the selected character, the menu's
// touch lock, the leaderboard flags).
class DevicePairRunner {
 public:
  struct Options {
    int devices = 2;
    double latencySeconds = 0.040;
    int lossPercent = 0;
    std::vector<RoomAddress> rooms;  // each device's room server; none: the in-process one
    std::string dumpFile;
    SimOptions shared;                  // the options all devices have in common
    std::vector<SimOptions> perDevice;  // with their own --input, --pref, --character, --data
  };

  // True when the command line names a number of devices (one device with --devices 1 runs
  // against the in-process room server too).
  static bool Wanted(const std::vector<std::string>& args);
  // Throws std::invalid_argument with a message for the user.
  static Options Parse(const std::vector<std::string>& args);
  static const char* Usage();
  // The whole of skyhop-sim --devices N: run, write the dump; the exit status.
  static int Main(const std::vector<std::string>& args, const SimParts& parts);

  // Every device's run gets `parts`.
  DevicePairRunner(Options options, const SimParts& parts);
  ~DevicePairRunner();

  void Begin();
  void RunUntil(double seconds);
  void Run();
  // {"devices": [each device's dump], "rooms": [the server's rooms]}
  nlohmann::ordered_json Dump() const;

  Simulator& Device(int index);
  RoomService& Rooms(int index);
  LocalRoomNetwork* Network() { return network_.get(); }

 private:
  struct DeviceRun;
  void FrameOfEveryDevice();

  Options options_;
  std::unique_ptr<LocalRoomNetwork> network_;
  std::vector<std::unique_ptr<DeviceRun>> devices_;
  long long frames_ = 0;
};

}  // namespace sky
