/*
 * Turns SDL events and clock time into engine frames. Run repeats Step, which drains the event
 * queue, works out the frame time and runs one engine frame, or several while a feed is played
 * fast. Events go to the field editor first, then to window, key or pointer handling. The mouse
 * and the first finger share one pointer, so mouseHeld_ and finger_ are never both set. Quit
 * clears running_, which ends the loop, and a failed picture is kept in shotError_ until Run
 * throws it.
 */
#include "platform/sdl/sdl_app.h"

#include <algorithm>
#include <stdexcept>

#include "platform/scene/engine.h"
#include "platform/input/input.h"
#include "platform/replay/frame_feed.h"
#include "platform/sdl/field_editor.h"
#include "platform/sdl/pointer_mapper.h"
#include "platform/sdl/scene_drawer.h"
#include "platform/sdl/sdl_window.h"
#include "platform/sdl/software_canvas.h"

namespace sky {

namespace {
// Without vsync (some drivers, Xvfb) the loop would spin; no frame is shorter than this.
constexpr double kMinFrameTime = 1.0 / 144.0;
constexpr int kMinimisedWaitMs = 100;

double Seconds(Uint64 ticks) {
  return static_cast<double>(ticks) / static_cast<double>(SDL_GetPerformanceFrequency());
}
}  // namespace

// The engine and the window are held by reference, the engine also by the drawer's log callback,
// so both must outlive this object.
SdlApp::SdlApp(Engine& engine, SdlWindow& window, const ScreenNotice* notice, Options options)
    : engine_(engine), window_(window), options_(std::move(options)),
      drawer_(std::make_unique<SceneDrawer>(window.Renderer(), engine.Config().assetsDir,
                                            [&engine](const std::string& line) { engine.GetLog().Log(line); })),
      editor_(std::make_unique<FieldEditor>(engine)) {
  drawer_->SetNotice(notice);
  SDL_StopTextInput();  // SDL starts with typing on; only a focused field wants it
}

SdlApp::~SdlApp() = default;

// Built anew on each call, so a resize takes effect at once. It takes the window size, not the
// pixel size, because mouse events use those units.
PointerMapper SdlApp::Mapper() const {
  const SDL_Point w = window_.WindowSize();
  return PointerMapper({static_cast<float>(w.x), static_cast<float>(w.y)}, engine_.Config().screen);
}

void SdlApp::Run() {
  while (Step()) {
  }
  if (!shotError_.empty()) throw std::runtime_error(shotError_);
}

bool SdlApp::Step() {
  if (!running_) return false;
  PumpEvents();
  if (!running_) return false;
  if (minimised_) {
    // Nothing is seen: wait for the window to come back instead of running frames.
    SDL_WaitEventTimeout(nullptr, kMinimisedWaitMs);
    // The next frame then counts as the first one and gets an elapsed time of 0, not the time
    // spent minimised.
    last_ = 0;
    return true;
  }
  const Uint64 now = SDL_GetPerformanceCounter();
  const double elapsed = last_ == 0 ? 0.0 : Seconds(now - last_);
  last_ = now;
  // A stall of 3 seconds advances the game by 0.1; a fixed step ignores the clock altogether.
  const double dt = options_.fixedDt > 0 ? options_.fixedDt : std::clamp(elapsed, 0.0, kMaxFrameTime);
  drawer_->SetComposition(editor_->Composition());
  if (feed_) PlayFrames(dt);
  else engine_.Frame(static_cast<float>(dt));
  editor_->Sync(Mapper());
  const double spent = Seconds(SDL_GetPerformanceCounter() - now);
  if (options_.fixedDt <= 0 && spent < kMinFrameTime)
    SDL_Delay(static_cast<Uint32>((kMinFrameTime - spent) * 1000.0));
  return running_;
}

void SdlApp::PlayFrames(double clockDt) {
  drawer_->SetMark(Mark());
  // Speed comes from running more frames, not longer ones: at 4 the feed is asked for four frame
  // times per turn. Once it has no more, the clock's time is used.
  for (int i = 0; i < speed_; ++i) {
    float dt = 0.0f;
    if (!feed_->Next(dt)) dt = static_cast<float>(clockDt);
    engine_.Frame(dt);
  }
}

std::string SdlApp::Mark() const { return speed_ == 1 ? "replay" : "replay x" + std::to_string(speed_); }

void SdlApp::Render(Engine& engine) {
  const SDL_Point out = window_.OutputSize();
  drawer_->Draw(engine, out.x, out.y);
  // running_ is false after the first picture, so a later frame cannot take another. The read
  // comes before Present, which leaves the drawn contents undefined.
  if (options_.shotFrame > 0 && engine.FrameCount() >= options_.shotFrame && running_) TakeShot();
  window_.Present();
}

void SdlApp::TakeShot() {
  SDL_Surface* picture = window_.ReadPixels(drawer_->View());
  if (!picture) {
    shotError_ = std::string("cannot read the window's picture: ") + SDL_GetError();
  } else {
    // A write error must not skip freeing the surface; it is stored, and Run throws it after the
    // loop has ended.
    try {
      SoftwareCanvas::SavePng(picture, options_.shotFile);
    } catch (const std::exception& e) {
      shotError_ = e.what();
    }
    SDL_FreeSurface(picture);
  }
  Quit();
}

void SdlApp::PumpEvents() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) HandleEvent(e);
}

void SdlApp::HandleEvent(const SDL_Event& e) {
  // An event the editor takes goes no further.
  if (editor_->Handle(e)) return;
  switch (e.type) {
    case SDL_QUIT: Quit(); break;
    case SDL_WINDOWEVENT: HandleWindowEvent(e.window); break;
    case SDL_KEYDOWN:
      if (e.key.keysym.sym == SDLK_F11) window_.ToggleFullscreen();
      break;
    default: HandlePointerEvent(e); break;
  }
}

void SdlApp::HandlePointerEvent(const SDL_Event& e) {
  if (feed_) {
    // A replay takes no input of the player's: a tap only makes it go faster.
    const bool tap = (e.type == SDL_MOUSEBUTTONDOWN && e.button.button == SDL_BUTTON_LEFT &&
                      e.button.which != SDL_TOUCH_MOUSEID) ||
                     e.type == SDL_FINGERDOWN;
    // Taps step through 1, 2, 4, 8 and back to 1.
    if (tap) speed_ = speed_ >= kMaxSpeed ? 1 : speed_ * 2;
    return;
  }
  Input& in = engine_.GetInput();
  const PointerMapper mapper = Mapper();
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
      // A click is refused while a finger holds the pointer, so the engine gets no second press
      // before the release.
      if (e.button.button != SDL_BUTTON_LEFT || e.button.which == SDL_TOUCH_MOUSEID || finger_) return;
      mouseHeld_ = true;
      in.Press(mapper.FromMouse(e.button.x, e.button.y));
      break;
    case SDL_MOUSEMOTION:
      if (mouseHeld_ && e.motion.which != SDL_TOUCH_MOUSEID) in.Move(mapper.FromMouse(e.motion.x, e.motion.y));
      break;
    case SDL_MOUSEBUTTONUP:
      // Ignores a release whose press was refused or already ended by SetPaused.
      if (e.button.button != SDL_BUTTON_LEFT || !mouseHeld_) return;
      mouseHeld_ = false;
      in.Release(mapper.FromMouse(e.button.x, e.button.y));
      break;
    case SDL_FINGERDOWN:
      // The first touch is the pointer; other fingers are ignored until it lifts.
      if (finger_ || mouseHeld_) return;
      finger_ = e.tfinger.fingerId;
      in.Press(mapper.FromTouch(e.tfinger.x, e.tfinger.y));
      break;
    case SDL_FINGERMOTION:
      // An empty finger_ equals no id, so moves of refused touches are dropped too.
      if (finger_ == e.tfinger.fingerId) in.Move(mapper.FromTouch(e.tfinger.x, e.tfinger.y));
      break;
    case SDL_FINGERUP:
      if (finger_ != e.tfinger.fingerId) return;
      finger_.reset();
      in.Release(mapper.FromTouch(e.tfinger.x, e.tfinger.y));
      break;
    default: break;
  }
}

void SdlApp::HandleWindowEvent(const SDL_WindowEvent& e) {
  switch (e.event) {
    case SDL_WINDOWEVENT_MINIMIZED: SetPaused(true, focused_); break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_SHOWN: SetPaused(false, focused_); break;
    // Losing the focus ends a held press but leaves minimised_ as it was, so by itself it does not
    // pause the engine.
    case SDL_WINDOWEVENT_FOCUS_LOST: SetPaused(minimised_, false); break;
    case SDL_WINDOWEVENT_FOCUS_GAINED: SetPaused(minimised_, true); break;
    default: break;
  }
}

void SdlApp::SetPaused(bool minimised, bool focused) {
  minimised_ = minimised;
  focused_ = focused;
  // A release that happens outside the window never arrives: let go of the pointer now.
  if (!focused && (mouseHeld_ || finger_)) {
    Input& in = engine_.GetInput();
    // No event gives a position here, so the pointer's last one is used.
    in.Release(in.PointerPosition());
    mouseHeld_ = false;
    finger_.reset();
  }
  // Only a minimised window is sent to the background: two windows on one desk (a battle
  // against oneself) must both go on while the other one has the focus.
  const bool paused = minimised;
  if (paused == paused_) return;
  paused_ = paused;
  engine_.NotifyAppPaused(paused);
}

void SdlApp::Quit() {
  if (!running_) return;
  running_ = false;
  engine_.NotifyAppQuit();
}

}  // namespace sky
