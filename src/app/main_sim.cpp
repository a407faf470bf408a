// skyhop-sim: runs any scene headless and writes the state of the world as JSON.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "app/simulator.h"
#include "platform/core/file_text.h"
#include "platform/core/load_error.h"

int main(int argc, char** argv) {
  using namespace sky;
  try {
    const SimOptions options = SimOptions::Parse({argv + 1, argv + argc});
    if (options.help) {
      std::fputs(SimOptions::Usage().c_str(), stdout);
      return 0;
    }
    Simulator sim(options);
    if (options.inputFile == "-") {
      sim.SetScript(InputScript::Parse(std::cin, options.dt));
    } else if (!options.inputFile.empty()) {
      std::istringstream in(FileText::Read(options.inputFile));
      sim.SetScript(InputScript::Parse(in, options.dt));
    }
    sim.Run();
    if (!options.dumpFile.empty()) {
      const std::string text = sim.Dump().dump(1) + "\n";
      if (options.dumpFile == "-") {
        std::fwrite(text.data(), 1, text.size(), stdout);
      } else {
        std::ofstream out(options.dumpFile, std::ios::binary);
        out << text;
        if (!out) throw std::runtime_error("cannot write " + options.dumpFile);
      }
    }
    return 0;
  } catch (const std::invalid_argument& e) {
    std::fprintf(stderr, "skyhop-sim: %s\n", e.what());
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "skyhop-sim: %s\n", e.what());
    return 1;
  }
}
