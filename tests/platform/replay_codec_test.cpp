#include "platform/replay/replay_codec.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <stdexcept>

namespace sky {
namespace {

// A 30-second Time Attack run at a wavering 60 frames a second with a gesture every second.
Replay ThirtySecondRun() {
  Replay r;
  r.build = "skyhop 1.2.3+abc";
  r.scene = "TimeAttack";
  r.seed = 0xfedcba9876543210ull;
  r.shared = {{"charactorNum", 2}, {"alreadyLoadedTA", 1}};
  r.hasCarrot = true;
  r.score = 23;
  for (int i = 0; i < 1800; ++i) {
    ReplayFrame f;
    f.dt = i % 97 == 0 ? 1.0f / 58.0f : 1.0f / 60.0f;
    if (i % 60 == 10) f.events.push_back({ReplayEvent::Kind::Press, {540.0f, 400.25f}});
    if (i % 60 == 11) f.events.push_back({ReplayEvent::Kind::Move, {700.5f, 410.0f}});
    if (i % 60 == 12) f.events.push_back({ReplayEvent::Kind::Release, {812.0f, 415.0f}});
    r.frames.push_back(std::move(f));
  }
  return r;
}

TEST(ReplayCodec, ARunComesBackBitForBitAndStaysSmall) {
  const Replay run = ThirtySecondRun();
  const std::string bytes = ReplayCodec::Encode(run);
  EXPECT_LT(bytes.size(), 20u * 1024u);
  EXPECT_EQ(ReplayCodec::Decode(bytes), run);

  // Frame times that differ only in their last bit, and negative zero, survive exactly.
  Replay odd;
  odd.frames = {{std::bit_cast<float>(0x3c888889u), {}}, {std::bit_cast<float>(0x3c88888au), {}}, {-0.0f, {}}};
  const Replay back = ReplayCodec::Decode(ReplayCodec::Encode(odd));
  ASSERT_EQ(back.frames.size(), 3u);
  for (size_t i = 0; i < 3; ++i)
    EXPECT_EQ(std::bit_cast<uint32_t>(back.frames[i].dt), std::bit_cast<uint32_t>(odd.frames[i].dt));
}

// Files of the formats before the shared values held the selected climber alone, right after
// the seed; they read as that one value.
TEST(ReplayCodec, AFileOfTheClimberOnlyFormatStillReads) {
  Replay run = ThirtySecondRun();
  run.shared.clear();
  std::string bytes = ReplayCodec::Encode(run);
  const size_t version = std::string_view("SKYHOP-REPLAY").size();
  const size_t count = version + 1 + 1 + run.build.size() + 1 + run.scene.size() + 10;  // seed: ten bytes
  ASSERT_EQ(bytes[count], 0) << "no shared values";
  bytes[version] = 3;
  bytes[count] = 4;  // the climber 2, zigzagged
  const Replay old = ReplayCodec::Decode(bytes);
  EXPECT_EQ(old.shared, (std::map<std::string, int32_t>{{"charactorNum", 2}}));
  run.shared = old.shared;
  EXPECT_EQ(old, run);
}

TEST(ReplayCodec, DamagedFilesAreRefusedWithAReason) {
  const std::string good = ReplayCodec::Encode(ThirtySecondRun());
  // Every cut of the file is refused, none read past its end.
  for (size_t cut = 0; cut < good.size(); cut += cut < 64 ? 1 : 97) {
    EXPECT_THROW(ReplayCodec::Decode(std::string_view(good).substr(0, cut)), std::runtime_error) << cut;
  }
  const size_t header = std::string_view("SKYHOP-REPLAY").size();
  struct Case {
    const char* name;
    std::function<void(std::string&)> damage;
    const char* says;
  };
  const Case cases[] = {
      {"another file", [](std::string& b) { b[0] = 'X'; }, "not a replay"},
      {"another format version", [&](std::string& b) { b[header] = 9; }, "version 9"},
      {"bytes after the end", [](std::string& b) { b += '\0'; }, "after the last frame"},
  };
  for (const Case& c : cases) {
    std::string bytes = good;
    c.damage(bytes);
    try {
      ReplayCodec::Decode(bytes);
      ADD_FAILURE() << c.name << " was accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << c.name << ": " << e.what();
    }
  }

  // Values the encoder never writes: a huge frame count, an unknown event, a frame time that
  // is not a number.
  Replay one;
  one.frames = {{0.5f, {{ReplayEvent::Kind::Press, {1.0f, 2.0f}}}}};
  const std::string small = ReplayCodec::Encode(one);
  const size_t frames = small.size() - (1 + 4 + 1 + 8) - 1;  // before the head, dt, kind, x, y
  std::string lie = small;
  lie[frames] = static_cast<char>(0x7f);
  EXPECT_THROW(ReplayCodec::Decode(lie), std::runtime_error);
  std::string text = small;
  text[header + 1] = static_cast<char>(0x7f);  // the build's length
  EXPECT_THROW(ReplayCodec::Decode(text), std::runtime_error);
  std::string kind = small;
  kind[small.size() - 9] = 7;
  EXPECT_THROW(ReplayCodec::Decode(kind), std::runtime_error);
  // A start the engine could never have been in.
  struct Start {
    const char* name;
    std::function<void(ReplayStart&)> change;
  };
  for (const Start& c : {Start{"a clock below zero", [](ReplayStart& s) { s.time = -1.0; }},
                         Start{"a step debt that is no number", [](ReplayStart& s) { s.physicsDebt = NAN; }},
                         Start{"a random state of zero", [](ReplayStart& s) { s.random = 0; }},
                         Start{"no object id", [](ReplayStart& s) { s.nextObjectId = 0; }}}) {
    Replay started = one;
    c.change(started.start);
    EXPECT_THROW(ReplayCodec::Decode(ReplayCodec::Encode(started)), std::runtime_error) << c.name;
  }
  // and a start it could, with the stored best, comes back exactly
  Replay started = one;
  started.start = {123.456789, 7407, 0.0133333, 0x9E3779B97F4A7C15ull, 5021};
  started.bestScore = 31;
  EXPECT_EQ(ReplayCodec::Decode(ReplayCodec::Encode(started)), started);

  // Shared values: a count beyond what is left, and a name given twice.
  Replay named = one;
  named.shared = {{"a", 1}};
  const std::string withOne = ReplayCodec::Encode(named);
  const size_t count = header + 1 + 1 + 1 + 1;  // version, empty build and scene, seed 0
  ASSERT_EQ(withOne[count], 1);
  std::string many = withOne;
  many[count] = 0x3f;
  EXPECT_THROW(ReplayCodec::Decode(many), std::runtime_error);
  std::string twice = withOne;
  twice.insert(count + 1, std::string("\x01" "a" "\x02", 3));
  twice[count] = 2;
  try {
    ReplayCodec::Decode(twice);
    ADD_FAILURE() << "a value named twice was accepted";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("named twice"), std::string::npos) << e.what();
  }

  one.frames[0].dt = std::numeric_limits<float>::quiet_NaN();
  EXPECT_THROW(ReplayCodec::Decode(ReplayCodec::Encode(one)), std::runtime_error);
}

}  // namespace
}  // namespace sky
