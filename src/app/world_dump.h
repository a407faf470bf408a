#pragma once
#include <string>

#include <nlohmann/json.hpp>

namespace sky {

class AudioRecorder;
class Engine;
class SystemRecorder;

// The state of a run as one JSON object: scene, time, frame, loads, prefs, sounds, log,
// opened, shared and every object of the loaded scenes (templates left out). The same run
// gives the same text, byte for byte.
class WorldDump {
 public:
  static nlohmann::ordered_json Make(Engine& engine, const AudioRecorder& audio,
                                     const SystemRecorder& system);
  // Writes a dump to `file` ("-": standard output), indented by one; throws if it cannot.
  static void Write(const nlohmann::ordered_json& dump, const std::string& file);
};

}  // namespace sky
