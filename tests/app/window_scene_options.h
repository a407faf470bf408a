#pragma once
// The simulator's options for the small window scene of the drawing tests' fixtures: 50 frames a
// second on a 540x960 screen, for `seconds`.
#include <string>

#include "app/simulator.h"

namespace sky {

inline SimOptions WindowSceneOptions(double seconds) {
  SimOptions o;
  o.scenesDir = std::string(SKYHOP_TEST_DIR) + "/sdl/fixtures/scenes";
  o.assetsDir = std::string(SKYHOP_SOURCE_DIR) + "/assets";
  o.scene = "Window";
  o.dt = 0.02;
  o.screen = {540, 960};
  o.seconds = seconds;
  return o;
}

}  // namespace sky
