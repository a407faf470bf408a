// Frame cost of a scene with 200 active bodies and 5,000 deactivated copies, against a bare
// Box2D world stepping the same 200 bodies. Prints the ratio of the two at the end.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <unistd.h>

#include "app/sim_program_parts.h"
#include "app/simulator.h"
#include "platform/scene/engine.h"
#include "platform/physics/physics_world.h"
#include "ratio_reporter.h"

namespace {

constexpr int kActive = 200;
constexpr int kDeactivated = 5000;
constexpr float kStep = 0.02f;
constexpr float kCrate = 0.4f;

sky::Vector2 CratePosition(int i) {
  return {-4.0f + static_cast<float>(i % 20) * 0.42f, 1.0f + static_cast<float>(i / 20) * 0.5f};
}

std::filesystem::path WriteScene() {
  // mkdtemp overwrites the trailing X's in place, so it needs this writable string. The caller
  // removes the directory.
  std::string pattern = (std::filesystem::temp_directory_path() / "skyhop-bench-XXXXXX").string();
  std::filesystem::path dir = mkdtemp(pattern.data());
  std::filesystem::create_directories(dir / "scenes");
  // The unnamed stream closes at the end of this statement, so the scene is fully written before
  // the path is returned.
  std::ofstream(dir / "scenes" / "Bench.json") << R"({"objects": [
    {"name": "Ground", "position": [0, 0], "box": {"size": [20, 1]}},
    {"name": "Crate", "template": true, "body": {"type": "dynamic", "mass": 1},
     "box": {"size": [0.4, 0.4]}}]})";
  return dir;
}

void EngineFrame(benchmark::State& state) {
  const std::filesystem::path dir = WriteScene();
  sky::SimOptions options;
  options.scenesDir = (dir / "scenes").string();
  options.scene = "Bench";
  sky::Simulator sim(options, sky::SimProgramParts());
  sim.Begin();
  sky::Engine& engine = sim.GetEngine();
  const sky::SceneObject* crate = nullptr;
  for (sky::SceneObject* o : engine.AllObjects())
    if (o->Name() == "Crate") crate = o;
  const auto deactivated = static_cast<int>(state.range(0));
  // Each copy is switched off before any frame runs. With an argument of 0 the loop adds none,
  // which gives the baseline.
  for (int i = 0; i < deactivated; ++i)
    engine.Instantiate(*crate, {0.0f, -50.0f}).SetActive(false);
  for (int i = 0; i < kActive; ++i) engine.Instantiate(*crate, CratePosition(i));
  // Only this loop is timed. The scene carries over between iterations, so crates fall in early
  // frames and later ones start from wherever they have come to.
  for (auto _ : state) engine.Frame(kStep);
  state.counters["bodies"] = engine.Physics().BodyCount();
  std::filesystem::remove_all(dir);
}

// range(0) = 1: the solver as our layer runs it (no sleeping, 16 velocity iterations), so
// that the ratio shows the layer's own cost; 0: Box2D's defaults.
void BareWorldStep(benchmark::State& state) {
  const bool likeOurs = state.range(0) == 1;
  b2World world(b2Vec2(0.0f, -9.81f));
  world.SetAllowSleeping(!likeOurs);
  b2BodyDef groundDef;
  b2Body* ground = world.CreateBody(&groundDef);
  b2PolygonShape groundBox;
  // SetAsBox takes half extents: this is the same 20 by 1 ground as in the scene file.
  groundBox.SetAsBox(10.0f, 0.5f);
  ground->CreateFixture(&groundBox, 0.0f);
  b2PolygonShape box;
  box.SetAsBox(kCrate / 2, kCrate / 2);
  for (int i = 0; i < kActive; ++i) {
    b2BodyDef def;
    def.type = b2_dynamicBody;
    def.fixedRotation = true;
    const sky::Vector2 p = CratePosition(i);
    def.position.Set(p.x, p.y);
    b2Body* body = world.CreateBody(&def);
    // Density is mass over area: 1 / 0.16 = 6.25, giving each crate the mass of 1 that the scene
    // file sets.
    body->CreateFixture(&box, 1.0f / (kCrate * kCrate));
  }
  const int velocityIterations = likeOurs ? 16 : 8;
  for (auto _ : state) world.Step(kStep, velocityIterations, 3);
  state.counters["bodies"] = world.GetBodyCount();
}

// The arguments and the minimum time become part of each benchmark's reported name, which main
// looks up; changing either here means changing the lookup too.
BENCHMARK(EngineFrame)->Arg(kDeactivated)->Arg(0)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BareWorldStep)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  sky::bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Returns 0 for a benchmark that did not run, for example one left out by a filter.
  auto time = [&](const std::string& name) {
    auto it = reporter.times.find(name + "/min_time:1.000");
    return it == reporter.times.end() ? 0.0 : it->second;
  };
  const double withCopies = time("EngineFrame/" + std::to_string(kDeactivated));
  const double withoutCopies = time("EngineFrame/0");
  const double bareLikeOurs = time("BareWorldStep/1");
  const double bareDefaults = time("BareWorldStep/0");
  // Ratios are printed only when all four times exist, which also rules out dividing by zero. Both
  // benchmarks report microseconds, so the units cancel.
  if (withCopies > 0 && withoutCopies > 0 && bareLikeOurs > 0 && bareDefaults > 0) {
    std::printf("ratio engine frame (%d active, %d deactivated) / bare world, same solver settings: %.2f\n",
                kActive, kDeactivated, withCopies / bareLikeOurs);
    std::printf("ratio engine frame / bare world, Box2D defaults (sleeping): %.2f\n",
                withCopies / bareDefaults);
    std::printf("ratio engine frame with %d deactivated copies / with none: %.2f\n", kDeactivated,
                withCopies / withoutCopies);
  }
  benchmark::Shutdown();
  return 0;
}
