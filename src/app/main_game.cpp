// skyhop: the desktop game. Until the window lands it runs the first scene headless.
#include <cstdio>

#include "app/simulator.h"

int main(int argc, char** argv) {
  using namespace sky;
  try {
    SimOptions options = SimOptions::Parse({argv + 1, argv + argc});
    std::printf("skyhop: the game window is not built yet; running scene '%s' headless for %.0f s.\n",
                options.scene.c_str(), options.seconds);
    Simulator sim(options);
    sim.Run();
    std::printf("skyhop: scene '%s' ran %.1f s of game time.\n", options.scene.c_str(),
                options.seconds);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "skyhop: %s\n", e.what());
    return 1;
  }
}
