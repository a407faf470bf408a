/*
 * Builds a game world without a window from SimOptions and steps it frame by frame. The
 * constructor connects preferences, recorders, engine, cloud, ads and pictures; Begin then loads
 * the scene, and RunUntil feeds in whatever input is due before each frame. Time is not measured
 * but counted, as frames_ times the fixed frame time, so script events fall on the same frames in
 * every run with the same options. PlayReplay is the other way to drive the engine, with input and
 * frame times taken from a recording. Script mistakes are thrown as std::runtime_error with the
 * input line.
 */
#include "app/simulator.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <unistd.h>

#include "app/option_values.h"
#include "app/ad_setup.h"
#include "app/cloud_setup.h"
#include "app/register_components.h"
#include "app/replay_run.h"
#include "app/world_dump.h"
#include "platform/audio/audio_recorder.h"
#include "platform/base/data_dir.h"
#include "platform/scene/component_registry.h"
#include "platform/scene/engine.h"
#include "platform/gfx/renderer.h"
#include "platform/input/input.h"
#include "platform/prefs/prefs.h"
#include "platform/system/system_recorder.h"
#include "platform/ui/button.h"
#include "platform/ui/input_field.h"
#include "platform/ui/screen_rect.h"
#include "shell/menu_controller.h"

namespace sky {

namespace fs = std::filesystem;

namespace {

fs::path MakeTempDir() {
  std::string pattern = (fs::temp_directory_path() / "skyhop-sim-XXXXXX").string();
  // mkdtemp replaces the X's in the buffer itself, so afterwards `pattern` holds the real path.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary data folder");
  return pattern;
}

// A kind other than int, float or bool is stored as a string, and number text is parsed again
// here, so a Pref that never went through the command line can still throw.
void WritePref(Prefs& prefs, const SimOptions::Pref& p) {
  if (p.kind == "int") prefs.SetInt(p.key, p.IntValue());
  else if (p.kind == "float") prefs.SetFloat(p.key, p.FloatValue());
  else if (p.kind == "bool") prefs.SetBool(p.key, p.value == "true");
  else prefs.SetString(p.key, p.value);
}

}  // namespace

fs::path Simulator::ProjectDir() { return DataDir::Find().Root(); }

Simulator::Simulator(SimOptions options, const SimParts& parts) : options_(std::move(options)) {
  // Checked before the temporary folder is made: a constructor that throws gets no destructor
  // call, so nothing would remove the folder.
  if (!options_.shots.empty() && !parts.shots) throw std::invalid_argument("--shot: this program draws no pictures");
  fs::path data = options_.dataDir;
  // tempData_ is set only for a folder made here. The destructor deletes what it names, so a
  // folder given with --data is kept.
  if (data.empty()) data = tempData_ = MakeTempDir();
  registry_ = std::make_unique<ComponentRegistry>();
  RegisterComponents(*registry_);
  prefs_ = std::make_unique<Prefs>(data);
  // Written before the engine exists, so the game finds these values from its first read on.
  for (const auto& p : options_.prefs) WritePref(*prefs_, p);
  audio_ = std::make_unique<AudioRecorder>();
  system_ = std::make_unique<SystemRecorder>();
  EngineConfig config;
  config.scenesDir = options_.scenesDir.empty() ? ProjectDir() / "scenes" : fs::path(options_.scenesDir);
  config.assetsDir = options_.assetsDir.empty() ? ProjectDir() / "assets" : fs::path(options_.assetsDir);
  config.seed = options_.seed;
  config.screen = options_.screen;
  config.echoLog = false;
  config.settings = Settings::Load(Settings::DefaultFile(ProjectDir()));
  engine_ = std::make_unique<Engine>(config, *registry_, *prefs_, *audio_, *system_);
  // Offline is tested first, so it wins when a store's URL is given as well.
  cloud_ = std::make_unique<CloudSetup>(*engine_,
                                        options_.offline ? CloudSetup::Where::Offline
                                        : options_.cloudUrl.empty() ? CloudSetup::Where::InProcess
                                                                    : CloudSetup::Where::Remote,
                                        data, options_.cloudUrl, parts.localStore);
  ads_ = std::make_unique<AdSetup>(*engine_, *cloud_,
                                   options_.ads == "empty"  ? AdSetup::Fill::Empty
                                   : options_.ads == "fail" ? AdSetup::Fill::Fail
                                                            : AdSetup::Fill::Fill);
  if (!options_.shots.empty()) {
    shots_ = parts.shots(options_.shots, options_.screen, config.assetsDir);
    // The engine gets a plain pointer; shots_ keeps ownership and must outlive the engine.
    engine_->SetRenderer(shots_.get());
  }
  if (options_.character != 0) MenuController::charactorNum(*engine_) = options_.character;
  ReplayRun::Record(*engine_, options_.keepReplays);
}

// Tears down in dependency order: ads were built on the cloud and the engine, the cloud on the
// engine, and the engine on the renderer and the preferences. The temporary folder goes last, once
// its users are gone, and a failed removal is ignored because a destructor must not throw.
Simulator::~Simulator() {
  ads_.reset();
  cloud_.reset();
  engine_.reset();
  shots_.reset();
  prefs_.reset();
  if (!tempData_.empty()) {
    std::error_code ignored;
    fs::remove_all(tempData_, ignored);
  }
}

void Simulator::Begin() { engine_->LoadSceneNow(options_.scene); }

// What a memory editor does between two frames: the newest live protected value (a field of the
// components that started last) gets one byte changed.
void Simulator::ApplyTampersDue(double now) {
  // The small tolerance lets a time count as due when frames_ times dt falls short of it by
  // rounding. The index moves on even if there is nothing to change, so a tamper is logged and
  // used up, not retried.
  while (nextTamper_ < options_.tampers.size() && options_.tampers[nextTamper_] <= now + 1e-9) {
    ++nextTamper_;
    if (!engine_->GetGuard().TamperNewest()) engine_->GetLog().Log("--tamper: no protected value to change");
  }
}

void Simulator::Run() {
  // A picture asked for after the end would silently be missing.
  for (const auto& shot : options_.shots) {
    if (shot.time > options_.seconds + 1e-9)
      throw std::runtime_error("--shot " + std::to_string(shot.time) + " " + shot.file +
                               ": the run ends at " + std::to_string(options_.seconds) + " s");
  }
  Begin();
  RunUntil(options_.seconds);
}

// `seconds` counts from the start of the run, not from the last call: at 1/60, RunUntil(5) plays
// 300 frames and a following RunUntil(10) plays 300 more, while a time already passed plays none.
// It loads no scene, so Begin comes first. Rounding keeps a quotient a hair under 600 from losing
// a frame.
void Simulator::RunUntil(double seconds) {
  const auto total = static_cast<long long>(std::llround(seconds / options_.dt));
  while (frames_ < total) {
    // Input goes in before the frame that reacts to it; CheckClick follows the frame, when the
    // press has been handled.
    ApplyEventsDue();
    cloud_->Settle();
    engine_->Frame(static_cast<float>(options_.dt));
    ++frames_;
    CheckClick();
  }
}

// The recording decides input, frame times and length, so the script, the tampers, --dt and
// --seconds play no part in this loop.
void Simulator::PlayReplay(const Replay& replay) {
  ReplayRun run(*engine_, replay);
  while (!run.Done()) {
    run.Feed();
    PlayFrame(run.FrameTime());
  }
}

void Simulator::PlayFrame(float dt) {
  cloud_->Settle();
  engine_->Frame(dt);
  ++frames_;
}

void Simulator::ApplyEventsDue() {
  const double now = static_cast<double>(frames_) * options_.dt;
  ApplyTampersDue(now);
  // Last frame's click is released before new events are applied, so a click is held for exactly
  // one frame.
  if (pendingClick_) {
    Input& in = engine_->GetInput();
    in.Release(in.PointerPosition());
    pendingClick_ = nullptr;
    clickTarget_ = nullptr;
  }
  const auto& events = script_.Events();
  // Relies on events sorted by time, as it stops at the first one not due. With dt 1/60, two
  // clicks at 1 s are pressed before frames 60 and 61: the second waits until the first is
  // released.
  while (nextEvent_ < events.size() && events[nextEvent_].time <= now + 1e-9) {
    const InputScript::Event& e = events[nextEvent_++];
    Apply(e);
    if (e.kind == InputScript::Event::Kind::Click) break;  // its release comes next frame
  }
}

void Simulator::Apply(const InputScript::Event& e) {
  Input& in = engine_->GetInput();
  const std::string at = "input line " + std::to_string(e.line) + ": ";
  switch (e.kind) {
    case InputScript::Event::Kind::Press: in.Press(e.position); break;
    case InputScript::Event::Kind::Move: in.Move(e.position); break;
    case InputScript::Event::Kind::Release: in.Release(e.position); break;
    case InputScript::Event::Kind::Click: {
      SceneObject* target = engine_->Find(e.target);
      if (!target) throw std::runtime_error(at + "no object '" + e.target + "'");
      if (!target->GetPart<Button>() || !target->GetPart<ScreenRect>())
        throw std::runtime_error(at + "'" + e.target + "' is not a button");
      if (!target->ActiveInHierarchy())
        throw std::runtime_error(at + "'" + e.target + "' is not active, so it cannot be tapped");
      // The press goes to a point, not to the button, so a control lying on top can take it;
      // CheckClick finds that out after the frame.
      in.Press(ScreenRect::Resolve(*target, options_.screen).Centre());
      // Points into the script's own events, so script_ must not change until the release.
      pendingClick_ = &e;
      clickTarget_ = target;
      break;
    }
    case InputScript::Event::Kind::Type: {
      SceneObject* target = engine_->Find(e.target);
      if (!target) throw std::runtime_error(at + "no object '" + e.target + "'");
      if (!target->GetPart<InputField>()) throw std::runtime_error(at + "'" + e.target + "' is not an input field");
      if (!target->ActiveInHierarchy())
        throw std::runtime_error(at + "'" + e.target + "' is not active, so it cannot be typed into");
      Type(*target, e.arg);
      break;
    }
    case InputScript::Event::Kind::Call:
      try {
        const OperationInfo op = engine_->FindOperation(e.target, e.operation);
        op.call(CallArgument(op, e.target + "." + e.operation, e.arg));
      } catch (const std::runtime_error& error) {
        // Adds the input line both to a failed lookup or argument and to a runtime_error from the
        // operation itself.
        throw std::runtime_error(at + error.what());
      }
      break;
  }
}

OperationArg Simulator::CallArgument(const OperationInfo& op, const std::string& name,
                                     const std::string& arg) {
  switch (op.kind) {
    case OperationInfo::ArgKind::None: return {};
    case OperationInfo::ArgKind::String: return arg;
    case OperationInfo::ArgKind::Float: break;
  }
  try {
    return OptionValues::Float(name, arg);
  } catch (const std::invalid_argument&) {
    // std::invalid_argument is not a std::runtime_error, so without this change of type it would
    // slip past the catch in Apply and lose its input line.
    throw std::runtime_error(name + " takes a number, not '" + arg + "'");
  }
}

// As a player would: the field takes focus, its text is deleted and the new one typed a
// character at a time (a change notification each), then the edit ends.
void Simulator::Type(SceneObject& field, const std::string& text) {
  // Apply has already checked that the field has this part.
  InputField& input = *field.GetPart<InputField>();
  engine_->Focus(&field);
  while (!input.Value().empty()) input.Backspace();
  for (size_t i = 0; i < text.size();) {
    // UTF-8 continuation bytes have 10 as their top bits, so they stay with their lead byte: "é"
    // is C3 A9 and goes in as one two-byte Type call. Empty text skips the loop and just leaves
    // the field cleared.
    size_t next = i + 1;
    while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80) ++next;
    input.Type(text.substr(i, next - i));
    i = next;
  }
  engine_->Focus(nullptr);
}

void Simulator::CheckClick() {
  // No pressed control at all also counts as a miss, since null differs from the target.
  if (!pendingClick_ || engine_->PressedControl() == clickTarget_) return;
  throw std::runtime_error("input line " + std::to_string(pendingClick_->line) + ": '" +
                           pendingClick_->target + "' is covered by another control or panel");
}

nlohmann::ordered_json Simulator::Dump() const {
  return WorldDump::Make(*engine_, *audio_, *system_);
}

}  // namespace sky
