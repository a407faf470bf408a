// skyhop-sim: runs any scene headless and writes the state of the world as JSON.
#include <cstdio>
#include <fstream>
#include <iostream>

#include "app/device_pair_runner.h"
#include "app/simulator.h"
#include "app/world_dump.h"
#include "platform/core/load_error.h"

int main(int argc, char** argv) {
  using namespace sky;
  try {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (DevicePairRunner::Wanted(args)) return DevicePairRunner::Main(args);
    const SimOptions options = SimOptions::Parse(args);
    Simulator sim(options);
    if (!options.inputFile.empty()) {
      if (options.inputFile == "-") {
        sim.SetScript(InputScript::Parse(std::cin, options.dt));
      } else {
        std::ifstream in(options.inputFile);
        if (!in) throw std::runtime_error("cannot read input file " + options.inputFile);
        sim.SetScript(InputScript::Parse(in, options.dt));
      }
    }
    sim.Run();
    if (!options.dumpFile.empty()) WorldDump::Write(sim.Dump(), options.dumpFile);
    return 0;
  } catch (const std::invalid_argument& e) {
    std::fprintf(stderr, "skyhop-sim: %s\n%s%s", e.what(), SimOptions::Usage(),
                 DevicePairRunner::Usage());
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "skyhop-sim: %s\n", e.what());
    return 1;
  }
}
