#pragma once
#include <string>

namespace sky {

class Settings;

// How skyhop-rooms runs (where it listens, its directory, its log and metrics port), as opposed
// to what it allows (RoomLimits). Each is a "rooms" setting, and the command line overrides it.
struct RoomServerOptions {
  std::string host = "0.0.0.0";
  int port = -1;          // -1: the port of rooms.address
  std::string redis;      // HOST:PORT of the shared directory; empty: rooms of its own
  std::string advertise;  // HOST:PORT clients of other servers are sent to
  int metricsPort = -1;   // -1: no metrics port; 0: a free one
  std::string metricsHost = "127.0.0.1";
  std::string logFormat = "text";
  std::string logFile;    // empty: standard output
  double figuresEvery = 10.0;
  double stopSeconds = 5.0;  // the longest a stop waits for peers' goodbyes

  // The defaults overlaid with the "rooms" settings; a bad value throws std::invalid_argument
  // naming the key and what it takes.
  static RoomServerOptions FromSettings(const Settings& settings);
  // Checks the options together (and values set from the command line as the settings are
  // checked); throws std::invalid_argument naming the setting.
  void Check() const;
};

}  // namespace sky
