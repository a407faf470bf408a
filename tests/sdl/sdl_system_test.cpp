// The desktop's share sheet copies to the clipboard and says so; only web addresses open.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>

#include "platform/sdl/sdl_library.h"
#include "platform/sdl/sdl_system.h"

namespace sky {
namespace {

TEST(SdlSystem, OpensOnlyWebAddresses) {
  struct Case {
    const char* url;
    bool web;
  };
  // The scheme must open the string, so a leading dash fails, and a space or line break further on
  // rejects an address whose scheme is right.
  for (const Case c : {Case{"https://example.org/app", true}, Case{"http://localhost:8080/x?a=1", true},
                       Case{"file:///etc/passwd", false}, Case{"javascript:alert(1)", false},
                       Case{"https://example.org/a b", false}, Case{"https://x\n--flag", false},
                       Case{"", false}, Case{"-https://x", false}}) {
    EXPECT_EQ(SdlSystem::IsWebAddress(c.url), c.web) << c.url;
  }
}

TEST(SdlSystem, ShareCopiesTextAndAddressAndShowsANotice) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  // SDL's clipboard belongs to the video subsystem, so this has to be alive for both the share and
  // the read below.
  SdlLibrary library(SDL_INIT_VIDEO);
  std::vector<std::string> log;
  SdlSystem system([&log](const std::string& l) { log.push_back(l); });
  EXPECT_EQ(system.Notice().Opacity(), 0.0f);
  system.Share("スコア 123 を記録！", "https://example.org/app");
  char* copied = SDL_GetClipboardText();
  EXPECT_STREQ(copied, "スコア 123 を記録！ https://example.org/app");
  // SDL hands out an allocated copy that the caller must release with SDL_free.
  SDL_free(copied);
  EXPECT_EQ(system.Notice().Text(), SdlSystem::kCopiedNotice);
  EXPECT_GT(system.Notice().Opacity(), 0.0f);
  EXPECT_TRUE(log.empty());
  unsetenv("SDL_VIDEODRIVER");
}

TEST(ScreenNotice, ShowsForTwoSecondsAndFadesAtTheEnd) {
  double now = 10.0;
  // The notice reads time through this callback, so assigning to now moves its clock without
  // waiting.
  ScreenNotice notice([&now] { return now; });
  notice.Show("コピーしました");
  EXPECT_FLOAT_EQ(notice.Opacity(), 1.0f);
  // Half of the fade is left here, hence an opacity of 0.5.
  now = 10.0 + ScreenNotice::kShowSeconds - ScreenNotice::kFadeSeconds / 2;
  EXPECT_NEAR(notice.Opacity(), 0.5f, 1e-4);
  // The end itself is already outside the showing time: opacity is exactly 0 there, not just close
  // to it.
  now = 10.0 + ScreenNotice::kShowSeconds;
  EXPECT_EQ(notice.Opacity(), 0.0f);
}

}  // namespace
}  // namespace sky
