// A tap that arrives while the menu is still loading, in the scene's very first frame: the
// components start before the controls run, so the operations find their parts.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "../support/scene_lookup.h"
#include "app/sim_program_parts.h"
#include "app/simulator.h"
#include "platform/scene/engine.h"
#include "shell/menu_controller.h"

namespace sky::test {
namespace {

struct FirstFrameTap {
  const char* what;
  const char* scene;
  const char* script;
  const char* opens;  // what the tap shows in the menu
};

TEST(FirstFrameTap, ReachesStartedComponents) {
  const FirstFrameTap cases[] = {
      {"settings gear at the start", "Menu", "0 press 960 115\n0 release 960 115\n",
       "Settings Panel"},
      {"mode button at the start", "Menu", "0 press 540 1110\n0 release 540 1110\n",
       "TA Rules"},
      // The call runs before frame 30; the menu loads at its end and frame 31 is its first.
      {"settings gear after a load", "TimeAttack",
       "0.5 call TAButton.BackToMenu\n0.51666 press 960 115\n0.51666 release 960 115\n",
       "Settings Panel"},
      {"mode button after a load", "TimeAttack",
       "0.5 call TAButton.BackToMenu\n0.51666 press 540 1110\n0.51666 release 540 1110\n",
       "TA Rules"},
  };
  for (const FirstFrameTap& c : cases) {
    SCOPED_TRACE(c.what);
    SimOptions options;
    options.scene = c.scene;
    options.offline = true;
    options.seconds = 1.0;
    Simulator sim(options, SimProgramParts());
    std::istringstream script(c.script);
    sim.SetScript(InputScript::Parse(script, options.dt));
    sim.Run();
    EXPECT_EQ(sim.GetEngine().ActiveSceneName(), "Menu");
    EXPECT_TRUE(FindObj(sim.GetEngine(), c.opens).ActiveInHierarchy());
  }
}

}  // namespace
}  // namespace sky::test
