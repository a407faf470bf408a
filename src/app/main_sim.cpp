// skyhop-sim: runs any scene headless and writes the state of the world as JSON.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "app/device_pair_runner.h"
#include "app/screen_gallery.h"
#include "platform/replay/replay_files.h"
#include "app/sim_program_parts.h"
#include "app/simulator.h"
#include "platform/replay/build_id.h"
#include "platform/base/file_text.h"
#include "app/world_dump.h"
#include "platform/base/load_error.h"

// Exit codes are 0 when done, 2 for unusable arguments and 1 for other failures. The device pair
// and the gallery look at the raw arguments first, because they read them with parsers of their
// own; SimOptions::Parse sees them only when neither claims the run.
int main(int argc, char** argv) {
  using namespace sky;
  try {
    const std::vector<std::string> args(argv + 1, argv + argc);
    const SimParts parts = SimProgramParts();
    if (DevicePairRunner::Wanted(args)) return DevicePairRunner::Main(args, parts);
    if (ScreenGallery::Wanted(args)) return ScreenGallery::Main(args, parts);
    const SimOptions options = SimOptions::Parse(args);
    if (options.help) {
      std::fputs(SimOptions::Usage().c_str(), stdout);
      std::fputs(DevicePairRunner::Usage(), stdout);
      std::fputs(ScreenGallery::Usage(), stdout);
      return 0;
    }
    if (options.buildId) {
      std::printf("%s\n", BuildId().c_str());
      return 0;
    }
    if (!options.replayFile.empty()) {
      // The run's own scene and seed; the file says whether this build can play it.
      const Replay replay = ReplayFiles::Read(options.replayFile);
      // A copy, since the options are const: scene and seed come from the recording and replace
      // those given, while the other options stay in force.
      SimOptions played = options;
      played.scene = replay.scene;
      played.seed = replay.seed;
      Simulator sim(played, parts);
      sim.PlayReplay(replay);
      if (!options.dumpFile.empty()) WorldDump::Write(sim.Dump(), options.dumpFile);
      return 0;
    }
    Simulator sim(options, parts);
    // A lone "-" reads the script from standard input, and no name at all runs without a script.
    // The script is parsed with the run's own frame time.
    if (options.inputFile == "-") {
      sim.SetScript(InputScript::Parse(std::cin, options.dt));
    } else if (!options.inputFile.empty()) {
      std::istringstream in(FileText::Read(options.inputFile));
      sim.SetScript(InputScript::Parse(in, options.dt));
    }
    sim.Run();
    // Written after the run, so it shows the world as the last frame left it.
    if (!options.dumpFile.empty()) WorldDump::Write(sim.Dump(), options.dumpFile);
    return 0;
  } catch (const std::invalid_argument& e) {
    std::fprintf(stderr, "skyhop-sim: %s\n", e.what());
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "skyhop-sim: %s\n", e.what());
    return 1;
  }
}
