// Sound through the mixer on SDL's dummy device: clips are found by name only inside the
// assets, synthesised once, and a missing one is reported once while the game goes on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/sdl/sdl_audio.h"

namespace sky {
namespace {

const std::string kAssets = std::string(SKYHOP_TEST_DIR) + "/fixtures/assets";

TEST(SdlAudio, FindsClipsByPlainNameOnly) {
  EXPECT_EQ(SdlAudio::ClipFile(kAssets, "beep").filename(), "beep.snd");
  EXPECT_EQ(SdlAudio::ClipFile(kAssets, "loop").filename(), "loop.tune");
  for (const char* bad : {"missing", "", "../assets/sounds/beep", "sounds/beep", "/etc/passwd"})
    EXPECT_TRUE(SdlAudio::ClipFile(kAssets, bad).empty()) << bad;
}

TEST(SdlAudio, PlaysOnADeviceAndReportsAMissingClipOnce) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  std::vector<std::string> log;
  {
    SdlAudio audio(kAssets, [&log](const std::string& line) { log.push_back(line); });
    ASSERT_TRUE(audio.Available()) << (log.empty() ? "" : log.front());
    for (int i = 0; i < SdlAudio::kChannels + 4; ++i) audio.PlayOneShot({"beep"}, 0.5f, 0.0);
    audio.PlayLoop(7, {"loop"}, 0.8f, 0.0);
    audio.SetLoopVolume(7, 0.2f);
    audio.StopLoop(7);
    audio.PlayOneShot({"missing"}, 1.0f, 0.0);
    audio.PlayOneShot({"missing"}, 1.0f, 0.0);
    audio.PlayLoop(8, {"missing"}, 1.0f, 0.0);
  }
  unsetenv("SDL_AUDIODRIVER");
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("'missing'"), std::string::npos) << log[0];
}

}  // namespace
}  // namespace sky
