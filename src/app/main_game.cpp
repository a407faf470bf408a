// skyhop: the desktop game in a window, and the sprite gallery.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include <stdlib.h>

#include "app/ad_setup.h"
#include "app/cloud_setup.h"
#include "app/gallery.h"
#include "app/game_options.h"
#include "app/register_components.h"
#include "platform/replay/replay_files.h"
#include "app/replay_run.h"
#include "platform/scene/component_registry.h"
#include "platform/scene/engine.h"
#include "platform/base/data_dir.h"
#include "platform/base/load_error.h"
#include "app/app_room_service.h"
#include "platform/prefs/prefs.h"
#include "platform/sdl/sdl_app.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sdl_system.h"
#include "platform/sdl/sdl_window.h"

namespace fs = std::filesystem;
using namespace sky;

namespace {

// ChooseScene adds ".json" to this to look for the file, so it is a bare scene name and not a
// path.
constexpr const char* kFirstScene = "Menu";

// The two folders travel with the scene's name because the fallback to the fixture changes all
// three at once.
struct Where {
  fs::path scenes;
  fs::path assets;
  std::string scene;
};

// The scene to open: the one asked for, else the menu, else the first scene there is; with
// no scenes in the project the test fixture stands in, and the player is told so. A folder
// named by --scenes without scenes is an error.
Where ChooseScene(const GameOptions& o) {
  const fs::path project = DataDir::Find().Root();
  Where w{o.scenesDir.empty() ? project / "scenes" : fs::path(o.scenesDir),
          o.assetsDir.empty() ? project / "assets" : fs::path(o.assetsDir), o.scene};
  // A scene asked for by name is not looked up here; a name with no file behind it shows only when
  // the scene is loaded.
  if (!w.scene.empty()) return w;
  // With an error_code a missing or unreadable scenes folder gives an empty listing instead of an
  // exception, so the fallbacks below still get their turn.
  std::error_code ec;
  if (fs::is_regular_file(w.scenes / (std::string(kFirstScene) + ".json"), ec)) {
    w.scene = kFirstScene;
    return w;
  }
  std::vector<fs::path> found;
  for (const auto& e : fs::directory_iterator(w.scenes, ec))
    if (e.is_regular_file() && e.path().extension() == ".json") found.push_back(e.path());
  // A directory is listed in no particular order; sorting makes the same folder open the same
  // scene on each start.
  std::sort(found.begin(), found.end());
  if (!found.empty()) {
    w.scene = found.front().stem().string();
    std::printf("skyhop: no %s scene yet; opening '%s'\n", kFirstScene, w.scene.c_str());
    return w;
  }
  if (!o.scenesDir.empty())
    throw std::runtime_error("--scenes " + o.scenesDir + ": there is no scene file (NAME.json) in it");
  std::printf("skyhop: no scenes in %s yet; showing the test fixture scene 'Fixture'\n",
              w.scenes.string().c_str());
  // The fixture scene comes with its own assets, so both folders are replaced together with the
  // name.
  return {project / "tests" / "fixtures" / "scenes", project / "tests" / "fixtures" / "assets", "Fixture"};
}

// The steady clock's raw tick count: good enough to make two starts differ, and used only when no
// seed was given.
uint64_t ClockSeed() {
  return static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

// The order of the locals matters: they are destroyed in reverse, so the engine goes before the
// registry, prefs, audio and system it was built with, and the app goes before the engine it
// shows.
int Play(const GameOptions& o) {
  const Where where = ChooseScene(o);
  SdlWindow window({o.windowWidth, o.windowHeight, o.fullscreen, "skyhop"});
  // Audio and system take the log before there is an engine to log to. Until this pointer is set
  // their lines go to stderr; afterwards they go to the engine's log.
  Engine* running = nullptr;
  auto log = [&running](const std::string& line) {
    if (running) running->GetLog().Log(line);
    else std::fprintf(stderr, "skyhop: %s\n", line.c_str());
  };
  ComponentRegistry registry;
  RegisterComponents(registry);
  Prefs prefs(o.dataDir.empty() ? Prefs::DefaultDir() : fs::path(o.dataDir));
  SdlAudio audio(where.assets, log);
  SdlSystem system(log);
  EngineConfig config;
  config.scenesDir = where.scenes;
  config.assetsDir = where.assets;
  // The test is whether a seed was given, not its value, so an explicit seed of 0 is kept.
  config.seed = o.seed ? *o.seed : ClockSeed();
  config.screen = o.screen;
  config.settings = Settings::Load(Settings::DefaultFile(DataDir::Find().Root()));
  AppRoomService rooms(config.settings);
  Engine engine(config, registry, prefs, audio, system);
  running = &engine;
  engine.SetRooms(&rooms.Service());
  rooms.Service().Attach(engine);
  CloudSetup cloud(engine, CloudSetup::Where::Address, prefs.Dir());
  AdSetup ads(engine, cloud);
  // Set up before the first scene loads, since that scene may itself be a Time Attack or Endless
  // run.
  ReplayRun::Record(engine, true);
  SdlApp app(engine, window, &system.Notice(), {o.dt, o.windowShotFrame, o.windowShotFile});
  engine.SetRenderer(&app);
  engine.LoadSceneNow(where.scene);
  app.Run();
  // The app is destroyed before the engine, so the engine must not keep a pointer to it.
  engine.SetRenderer(nullptr);
  // The engine is declared after the rooms and dies first, so the service lets go of it while it
  // still exists.
  rooms.Service().Detach();
  return 0;
}

// A recorded run in the window. It plays against a throwaway data folder and no data store, so
// that it neither changes the player's stored values nor posts anything.
int ShowReplay(const GameOptions& o) {
  // The player's own folder serves here only to find the recording; the run itself gets the
  // scratch folder below.
  const fs::path dataDir = o.dataDir.empty() ? Prefs::DefaultDir() : fs::path(o.dataDir);
  // The word "last" picks the newest stored run, so a file of that name has to be given with a
  // path, as in ./last.
  const fs::path file = o.replayFile == "last" ? ReplayFiles(dataDir).Last() : fs::path(o.replayFile);
  const Replay replay = ReplayFiles::Read(file);
  // Just the folders are used from this choice: ReplayRun loads the scene named in the recording.
  const Where where = ChooseScene(o);
  // mkdtemp writes the folder's final name over the six X's in place, which is why the string is
  // not const and is passed by data().
  std::string scratch = (fs::temp_directory_path() / "skyhop-replay-XXXXXX").string();
  if (!mkdtemp(scratch.data())) throw std::runtime_error("cannot make a temporary data folder");
  // Declared before the window, prefs and engine, so it is destroyed after them and deletes the
  // folder once nothing uses it, also when an exception leaves the function. The error_code keeps
  // remove_all from throwing out of a destructor.
  struct Remove {
    fs::path dir;
    ~Remove() {
      std::error_code ignored;
      fs::remove_all(dir, ignored);
    }
  } remove{scratch};
  SdlWindow window({o.windowWidth, o.windowHeight, o.fullscreen, "skyhop replay"});
  ComponentRegistry registry;
  RegisterComponents(registry);
  Prefs prefs(scratch);
  Engine* running = nullptr;
  // Unlike in Play, lines that come before the engine exists are dropped.
  auto log = [&running](const std::string& line) {
    if (running) running->GetLog().Log(line);
  };
  SdlAudio audio(where.assets, log);
  SdlSystem system(log);
  EngineConfig config;
  config.scenesDir = where.scenes;
  config.assetsDir = where.assets;
  // The recorded seed, not one from the command line: another seed would give another run.
  config.seed = replay.seed;
  config.screen = o.screen;
  config.settings = Settings::Load(Settings::DefaultFile(DataDir::Find().Root()));
  Engine engine(config, registry, prefs, audio, system);
  running = &engine;
  CloudSetup cloud(engine, CloudSetup::Where::Offline, scratch);
  AdSetup ads(engine, cloud);
  // Nothing is stored, but the engine still watches the run, and this has to be in place before
  // ReplayRun loads the scene.
  ReplayRun::Record(engine, false);
  // The frame time option is not passed on, because ReplayRun::Next hands over the recorded length
  // of each frame.
  SdlApp app(engine, window, &system.Notice(), {0.0, o.windowShotFrame, o.windowShotFile});
  engine.SetRenderer(&app);
  // The constructor restores the stored state and loads the scene, so there is no LoadSceneNow
  // here as in Play. It keeps a reference to the replay, which must outlive it.
  ReplayRun run(engine, replay);
  app.SetFeed(&run);
  std::printf("skyhop: showing %s (%s, %.1f s, score %d); a tap plays it faster\n", file.string().c_str(),
              replay.scene.c_str(), replay.Seconds(), replay.score);
  app.Run();
  engine.SetRenderer(nullptr);
  return 0;
}

int ShowGallery(const GameOptions& o) {
  const fs::path assets = o.assetsDir.empty() ? DataDir::Find().Assets() : fs::path(o.assetsDir);
  Gallery gallery(assets);
  // Errors are reported and the gallery goes on with what it has.
  for (const std::string& e : gallery.Errors()) std::fprintf(stderr, "skyhop gallery: %s\n", e.c_str());
  if (!o.shotFile.empty()) {
    gallery.Shot(o.shotFile, o.windowWidth);
    std::printf("skyhop gallery: %zu frames written to %s\n", gallery.Cells().size(), o.shotFile.c_str());
    return 0;
  }
  gallery.RunWindow(o.windowWidth, o.windowHeight);
  return 0;
}

}  // namespace

// Exit codes: 0 when done, 2 for arguments that cannot be used, 1 for other failures. The handlers
// go from special to general; with std::exception first, the two above it would never be reached.
int main(int argc, char** argv) {
  try {
    const GameOptions options = GameOptions::Parse({argv + 1, argv + argc});
    switch (options.mode) {
      case GameOptions::Mode::Help: std::fputs(GameOptions::Usage().c_str(), stdout); return 0;
      case GameOptions::Mode::Gallery: return ShowGallery(options);
      case GameOptions::Mode::Play: return options.replayFile.empty() ? Play(options) : ShowReplay(options);
    }
  } catch (const std::invalid_argument& e) {
    std::fprintf(stderr, "skyhop: %s\n", e.what());
    return 2;
  } catch (const NoDisplayError& e) {
    std::fprintf(stderr,
                 "skyhop: there is no display to open the window on (%s).\n"
                 "  Run it under a virtual display:  xvfb-run -a ./skyhop play\n"
                 "  or headless, without a window:   ./skyhop sim --scene NAME --shot 1 frame.png\n",
                 e.what());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "skyhop: %s\n", e.what());
    return 1;
  }
  return 0;
}
