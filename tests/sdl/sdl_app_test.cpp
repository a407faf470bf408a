// The window loop on SDL's offscreen display: mouse and touch events reach the game in its
// screen pixels, typing goes into the focused field, and window changes become the app's
// pause and quit notifications.
#include <gtest/gtest.h>

#include <cstdlib>

#include "drawer_harness.h"
#include "platform/scene/component.h"
#include "platform/input/input.h"
#include "platform/sdl/field_editor.h"
#include "platform/sdl/sdl_app.h"
#include "platform/sdl/sdl_window.h"
#include "platform/ui/input_field.h"

namespace sky {
namespace {

// The scene creates this component through the registry, so the tests never hold an instance; it
// reports through a static list that SetUp clears, or one test's notices would show up in the
// next.
struct AppProbe : Component {
  static inline std::vector<std::string> heard;
  void OnAppPaused(bool paused) override { heard.push_back(paused ? "paused" : "resumed"); }
  void OnAppQuit() override { heard.push_back("quit"); }
};

class SdlAppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must come before the window is made, since SDL picks its video driver when the video
    // subsystem starts.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    AppProbe::heard.clear();
    harness_ = std::make_unique<DrawerHarness>("App", Vector2{1080, 1920}, [](ComponentRegistry& r) {
      r.Register<AppProbe>("AppProbe");
    });
    // 1000x960: the 540x960 view sits between bars of 230.
    window_ = std::make_unique<SdlWindow>(SdlWindow::Options{1000, 960, false, "test"});
    // Opening the window queues events of its own; they are dropped so that a test's loop sees
    // just what the test pushes.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }
  // The engine keeps a raw pointer to the app as its renderer, so it is cleared first. The app
  // goes next because it uses both the window and the harness's engine.
  void TearDown() override {
    if (app_) harness_->GetEngine().SetRenderer(nullptr);
    app_.reset();
    window_.reset();
    harness_.reset();
    unsetenv("SDL_VIDEODRIVER");
  }
  // Runs the loop over the queued events for one frame.
  void RunOneFrame() {
    if (!app_) {
      // Built on the first frame and kept, so a press handled in one frame is still known when a
      // later frame brings the release.
      app_ = std::make_unique<SdlApp>(harness_->GetEngine(), *window_, nullptr, SdlApp::Options{1.0 / 60, 0, ""});
      harness_->GetEngine().SetRenderer(app_.get());
    }
    // A fatal assertion in a helper leaves the helper alone; the calling test carries on.
    ASSERT_TRUE(app_->Step());
  }
  // SDL copies the event into its queue, so the local may go out of scope.
  static void Push(SDL_Event e) { SDL_PushEvent(&e); }

  std::unique_ptr<DrawerHarness> harness_;
  std::unique_ptr<SdlWindow> window_;
  std::unique_ptr<SdlApp> app_;
};

TEST_F(SdlAppTest, MouseAndTouchPressTheControlUnderThemInScreenPixels) {
  Engine& engine = harness_->GetEngine();
  // The button's centre is at (540, 1460) of the 1080x1920 screen: window (500, 230).
  SDL_Event down{};
  down.button = {SDL_MOUSEBUTTONDOWN, 0, 0, 0, SDL_BUTTON_LEFT, SDL_PRESSED, 1, 0, 500, 230};
  Push(down);
  RunOneFrame();
  EXPECT_EQ(engine.PressedControl(), &harness_->Object("Press"));
  // The view is half size and y points up, and a mouse position counts as its pixel's middle:
  // (500.5 - 230) * 2 = 541 and (960 - 230.5) * 2 = 1459.
  EXPECT_NEAR(engine.GetInput().PointerPosition().x, 541, 1e-3);
  EXPECT_NEAR(engine.GetInput().PointerPosition().y, 1459, 1e-3);
  SDL_Event up = down;
  up.button.type = SDL_MOUSEBUTTONUP;
  up.button.state = SDL_RELEASED;
  up.button.x = 100;  // let go in the bar
  Push(up);
  RunOneFrame();
  EXPECT_EQ(engine.PressedControl(), nullptr);
  // Positions in the bars are not clamped to the screen: (100.5 - 230) * 2 = -259.
  EXPECT_NEAR(engine.GetInput().PointerPosition().x, -259, 1e-3);

  // The first finger is the pointer; a second one does not move it.
  SDL_Event finger{};
  // Touch positions are fractions of the window, with no half pixel added: 0.5 * 1000 = 500 gives
  // (500 - 230) * 2 = 540.
  finger.tfinger = {SDL_FINGERDOWN, 0, 1, 11, 0.5f, 230.0f / 960.0f, 0, 0, 1, 0};
  Push(finger);
  SDL_Event second = finger;
  second.tfinger.fingerId = 12;
  // Were this finger followed, x would be (900 - 230) * 2 = 1340.
  second.tfinger.x = 0.9f;
  Push(second);
  RunOneFrame();
  EXPECT_EQ(engine.PressedControl(), &harness_->Object("Press"));
  EXPECT_NEAR(engine.GetInput().PointerPosition().x, 540, 1e-3);
  EXPECT_TRUE(engine.GetInput().PointerHeld());
}

TEST_F(SdlAppTest, WindowChangesBecomePauseAndQuitNotifications) {
  auto windowEvent = [](Uint8 what) {
    SDL_Event e{};
    e.window.type = SDL_WINDOWEVENT;
    e.window.event = what;
    return e;
  };
  Push(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST));  // only the focus: no notice
  Push(windowEvent(SDL_WINDOWEVENT_MINIMIZED));
  Push(windowEvent(SDL_WINDOWEVENT_RESTORED));
  Push(windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  Push(quit);
  SdlApp app(harness_->GetEngine(), *window_, nullptr, {1.0 / 60, 0, ""});
  harness_->GetEngine().SetRenderer(&app);
  app.Run();  // ends at the quit
  // The app is a local here and app_ stays null, so TearDown will not detach it; the engine must
  // let go before it is destroyed.
  harness_->GetEngine().SetRenderer(nullptr);
  EXPECT_EQ(AppProbe::heard, (std::vector<std::string>{"paused", "resumed", "quit"}));
}

TEST_F(SdlAppTest, TypingGoesIntoTheFocusedFieldWithinItsLimit) {
  Engine& engine = harness_->GetEngine();
  SceneObject& field = harness_->Object("Field");
  FieldEditor editor(engine);
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  std::strcpy(text.text.text, "x");
  // Text counts as handled even when no field takes it.
  EXPECT_TRUE(editor.Handle(text));
  EXPECT_EQ(field.GetPart<InputField>()->Value(), "") << "nothing is focused";

  engine.Focus(&field);
  SDL_Event editing{};
  editing.type = SDL_TEXTEDITING;
  std::strcpy(editing.edit.text, "なま");
  editor.Handle(editing);
  // Text being composed is held by the editor until a text input event commits it and clears the
  // composition.
  EXPECT_EQ(editor.Composition(), "なま");
  SDL_Event backspace{};
  backspace.type = SDL_KEYDOWN;
  backspace.key.keysym.sym = SDLK_BACKSPACE;
  EXPECT_FALSE(editor.Handle(backspace)) << "the input method owns keys while composing";
  std::strcpy(text.text.text, "なまえ");
  editor.Handle(text);
  EXPECT_EQ(editor.Composition(), "");
  std::strcpy(text.text.text, "AB");
  editor.Handle(text);
  // The limit counts characters, not bytes: three kana take nine bytes but leave room for one
  // more, so "AB" is cut to "A" rather than refused whole.
  EXPECT_EQ(field.GetPart<InputField>()->Value(), "なまえA") << "four characters at most";
  EXPECT_TRUE(editor.Handle(backspace));
  EXPECT_EQ(field.GetPart<InputField>()->Value(), "なまえ");
  SDL_Event enter = backspace;
  enter.key.keysym.sym = SDLK_RETURN;
  editor.Handle(enter);
  // Return ends the editing on both sides, the engine's record of the focused field and the
  // field's own flag.
  EXPECT_EQ(engine.FocusedField(), nullptr);
  EXPECT_FALSE(field.GetPart<InputField>()->Focused());
}

}  // namespace
}  // namespace sky
