// Whole battles on two devices, played by closed-loop climbers, counting how many ended with the
// same outcome on both devices (one device's win is the other's loss, or both draw). Each seed
// pairs climbers of different skill (a quick and sure one against a slow one who sometimes
// jumps the wrong way, in both seats) or of equal skill (equal climbs, where draws come). It
// plays the seeds over the in-process network at 0 ms / 0 %, 100 ms / 5 % and 300 ms / 20 %
// (one-way latency / stream loss) and over real ENet against the skyhop-rooms program on
// loopback, a few battles at a time in child processes since ENet battles run in real time.
// A bounded program: ./battle_bench [--seeds N] [--enet N] [--runs] (other arguments ignored).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/device_pair_runner.h"
#include "app/sim_program_parts.h"
#include "app/simulator.h"
#include "battle/mu_player_controller.h"
#include "platform/input/input.h"
#include "platform/scene/engine.h"
#include "platform/scene/scene_object.h"

namespace {

using sky::DevicePairRunner;
using sky::Engine;
using sky::MUPlayerController;
using sky::SceneObject;
using sky::Vector2;

constexpr double kFrame = 1.0 / 60.0;
constexpr double kBattleLimit = 120.0;  // seconds of play from the first tap; a battle ends long before
constexpr int kEnetAtOnce = 10;
constexpr Vector2 kMiddle{540.0f, 900.0f};

// How a climber plays: how long it waits on a platform before its next gesture, and how often
// it jumps the wrong way.
struct Skill {
  const char* name;
  double wait;
  double slip;
};
constexpr Skill kQuick{"quick", 0.05, 0.0};
constexpr Skill kSlow{"slow", 0.45, 0.25};

enum class Outcome { None, Win, Lose, Draw };
const char* Word(Outcome o) {
  switch (o) {
    case Outcome::Win: return "win";
    case Outcome::Lose: return "lose";
    case Outcome::Draw: return "draw";
    default: return "none";
  }
}
Outcome Mirror(Outcome o) {
  return o == Outcome::Win ? Outcome::Lose : o == Outcome::Lose ? Outcome::Win : o;
}

// One device's closed-loop player: while its own climber stands and takes gestures it heads for
// the lowest platform above it (a tap in its lane, a side swipe to the other lane), a gesture
// being a press in one frame and a release in the next.
class Climber {
 public:
  Climber(Skill skill, unsigned seed) : skill_(skill), random_(seed) {}

  void Turn(Engine& e) {
    sky::Input& input = e.GetInput();
    if (pressed_) {
      input.Release(release_);
      pressed_ = false;
      standingSince_ = -1;
      return;
    }
    MUPlayerController* own = Own(e);
    if (!own || !own->IsReady() || own->IsGameOver() || !own->IsGrounded()) {
      standingSince_ = -1;
      return;
    }
    if (standingSince_ < 0) standingSince_ = e.Time();
    if (e.Time() - standingSince_ < skill_.wait) return;
    const Vector2 at = own->Object().Position();
    const SceneObject* next = nullptr;
    for (const char* tag : {"Scaffold", "Score"})
      for (SceneObject* s : e.FindAllWithTag(tag)) {
        const float y = s->Position().y;
        if (y > at.y + 0.5f && y < at.y + 4.0f && (!next || y < next->Position().y)) next = s;
      }
    if (!next) return;
    const float dx = next->Position().x - at.x;
    float side = std::fabs(dx) < 0.5f ? 0.0f : (dx > 0 ? 200.0f : -200.0f);
    if (std::uniform_real_distribution<double>(0, 1)(random_) < skill_.slip) side = side == 0.0f ? 200.0f : -side;
    input.Press(kMiddle);
    release_ = {kMiddle.x + side, kMiddle.y};
    pressed_ = true;
  }

 private:
  static MUPlayerController* Own(Engine& e) {
    for (const char* name : {"Player1", "Player2"})
      if (SceneObject* o = e.Find(name))
        if (auto* c = o->GetComponent<MUPlayerController>(); c && c->IsMine()) return c;
    return nullptr;
  }

  Skill skill_;
  std::mt19937 random_;
  bool pressed_ = false;
  Vector2 release_;
  double standingSince_ = -1;
};

Outcome Shown(Engine& e) {
  if (e.ActiveSceneName() != "Multi") return Outcome::None;
  SceneObject* panel = e.Find("Result Panel");
  if (!panel || !panel->ActiveInHierarchy()) return Outcome::None;
  if (e.Find("Win")->ActiveInHierarchy()) return Outcome::Win;
  if (e.Find("Lose")->ActiveInHierarchy()) return Outcome::Lose;
  if (e.Find("Draw")->ActiveInHierarchy()) return Outcome::Draw;
  return Outcome::None;
}

struct Battle {
  int seed = 0;
  Skill skills[2] = {kQuick, kSlow};
  Outcome shown[2] = {Outcome::None, Outcome::None};
  float heights[2] = {0, 0};  // each device's own final height
  bool Agreed() const { return shown[0] != Outcome::None && shown[1] == Mirror(shown[0]); }
};

// The seed's pairing: quick against slow, slow against quick, or equal climbers.
void Pair(Battle& b) {
  switch (b.seed % 3) {
    case 0: b.skills[0] = kQuick, b.skills[1] = kSlow; break;
    case 1: b.skills[0] = kSlow, b.skills[1] = kQuick; break;
    default: b.skills[0] = kQuick, b.skills[1] = kQuick; break;
  }
}

Battle Play(int seed, const std::vector<std::string>& network) {
  Battle b;
  b.seed = seed;
  Pair(b);
  std::vector<std::string> args{"--devices", "2", "--seconds", "600", "--seed", std::to_string(seed)};
  args.insert(args.end(), network.begin(), network.end());
  DevicePairRunner run(DevicePairRunner::Parse(args), sky::SimProgramParts());
  run.Begin();
  auto e = [&](int d) -> Engine& { return run.Device(d).GetEngine(); };
  double now = 0.5;
  run.RunUntil(now);
  // Both tap the random battle, the second a seed-dependent moment after the first.
  for (int d = 0; d < 2; ++d) {
    e(d).Call("MenuButton", "SelectMulti", "");
    e(d).Call("OnlineController", "JoinRandomRoom", "");
    now += kFrame * (1 + seed % 7);
    run.RunUntil(now);
  }
  Climber climbers[2] = {Climber(b.skills[0], 1000u + static_cast<unsigned>(seed)),
                         Climber(b.skills[1], 2000u + static_cast<unsigned>(seed))};
  const double end = now + kBattleLimit;
  while (now < end && !(b.shown[0] != Outcome::None && b.shown[1] != Outcome::None)) {
    for (int d = 0; d < 2; ++d) climbers[d].Turn(e(d));
    now += kFrame;
    run.RunUntil(now);
    for (int d = 0; d < 2; ++d) b.shown[d] = Shown(e(d));
  }
  for (int d = 0; d < 2; ++d)
    for (const char* name : {"Player1", "Player2"})
      if (SceneObject* o = e(d).Find(name))
        if (auto* c = o->GetComponent<MUPlayerController>(); c && c->IsMine()) b.heights[d] = c->FinalPlace().y + 1.0f;
  return b;
}

struct Tally {
  int battles = 0, agreed = 0, wins1 = 0, wins2 = 0, draws = 0;
  void Add(const Battle& b) {
    ++battles;
    agreed += b.Agreed();
    wins1 += b.shown[0] == Outcome::Win;
    wins2 += b.shown[0] == Outcome::Lose;
    draws += b.shown[0] == Outcome::Draw;
  }
};

void PrintBattle(const Battle& b) {
  std::printf("  seed %2d  %-5s vs %-5s  heights %6.2f / %6.2f  device 1: %-4s device 2: %-4s %s\n", b.seed,
              b.skills[0].name, b.skills[1].name, b.heights[0], b.heights[1], Word(b.shown[0]), Word(b.shown[1]),
              b.Agreed() ? "agreed" : "DISAGREED");
}

void PrintTally(const char* setting, const Tally& t) {
  std::printf("%-22s %2d battles, %2d agreed (1P won %d, 2P won %d, %d draws)%s\n", setting, t.battles, t.agreed,
              t.wins1, t.wins2, t.draws, t.agreed == t.battles ? "" : "  <- not all agreed");
  std::fflush(stdout);
}

// The skyhop-rooms program on a free loopback port, its output read and dropped.
struct RoomServer {
  pid_t pid = -1;
  uint16_t port = 0;
  RoomServer() {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe");
    pid = fork();
    if (pid == 0) {
      dup2(fds[1], STDOUT_FILENO);
      close(fds[0]);
      close(fds[1]);
      execl(SKYHOP_ROOMS, SKYHOP_ROOMS, "--host", "127.0.0.1", "--port", "0", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    FILE* out = fdopen(fds[0], "r");
    char line[512];
    if (!fgets(line, sizeof line, out)) throw std::runtime_error("the room server said nothing");
    const char* at = std::strstr(line, "127.0.0.1:");
    if (!at) throw std::runtime_error(std::string("unexpected first line: ") + line);
    port = static_cast<uint16_t>(std::atoi(at + 10));
    std::thread([out] {
      char l[512];
      while (fgets(l, sizeof l, out)) {
      }
      fclose(out);
    }).detach();
  }
  ~RoomServer() {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
};

// ENet battles, each in a child process of its own with a room server of its own (they pace
// themselves to the clock, and two battles on one server would meet each other's players), a
// few at once; a child writes its battle back through a pipe.
std::vector<Battle> PlayOverEnet(int count) {
  std::vector<Battle> out;
  for (int first = 1; first <= count; first += kEnetAtOnce) {
    std::vector<std::pair<pid_t, int>> children;
    for (int seed = first; seed < first + kEnetAtOnce && seed <= count; ++seed) {
      int fds[2];
      if (pipe(fds) != 0) throw std::runtime_error("pipe");
      const pid_t pid = fork();
      if (pid == 0) {
        close(fds[0]);
        RoomServer server;
        const Battle b = Play(seed, {"--rooms", "127.0.0.1:" + std::to_string(server.port)});
        const ssize_t written = write(fds[1], &b, sizeof b);
        _exit(written == static_cast<ssize_t>(sizeof b) ? 0 : 1);
      }
      close(fds[1]);
      children.emplace_back(pid, fds[0]);
    }
    for (auto [pid, fd] : children) {
      Battle b;
      const bool read_whole = read(fd, &b, sizeof b) == static_cast<ssize_t>(sizeof b);
      close(fd);
      waitpid(pid, nullptr, 0);
      if (read_whole) out.push_back(b);
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  int seeds = 20, enet = 20;
  bool runs = false;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--seeds") && i + 1 < argc) seeds = std::max(1, std::atoi(argv[++i]));
    else if (!std::strcmp(argv[i], "--enet") && i + 1 < argc) enet = std::max(0, std::atoi(argv[++i]));
    else if (!std::strcmp(argv[i], "--runs")) runs = true;
  }
  struct Setting {
    const char* name;
    std::vector<std::string> args;
  };
  const Setting settings[] = {{"0 ms / 0 %:", {"--latency", "0", "--loss", "0"}},
                              {"100 ms / 5 %:", {"--latency", "100", "--loss", "5"}},
                              {"300 ms / 20 %:", {"--latency", "300", "--loss", "20"}}};
  std::printf("battles on two devices; the outcome agreed when one device's win is the other's loss or both draw\n");
  int all = 0, agreed = 0;
  for (const Setting& s : settings) {
    Tally t;
    for (int seed = 1; seed <= seeds; ++seed) {
      const Battle b = Play(seed, s.args);
      t.Add(b);
      if (runs || !b.Agreed()) PrintBattle(b);
    }
    PrintTally(s.name, t);
    all += t.battles;
    agreed += t.agreed;
  }
  if (enet > 0) {
    Tally t;
    for (const Battle& b : PlayOverEnet(enet)) {
      t.Add(b);
      if (runs || !b.Agreed()) PrintBattle(b);
    }
    t.battles = std::max(t.battles, enet);  // a battle that came back with nothing did not agree
    PrintTally("ENet (skyhop-rooms):", t);
    all += t.battles;
    agreed += t.agreed;
  }
  std::printf("agreed in %d of %d battles: %s\n", agreed, all, agreed == all ? "goal met" : "GOAL NOT MET");
  return 0;
}
