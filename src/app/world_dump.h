#pragma once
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
};

}  // namespace sky
