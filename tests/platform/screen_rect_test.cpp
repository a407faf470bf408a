// Canvas layout: anchors against the parent's rectangle, and scales that carry down to children.
#include <gtest/gtest.h>

#include "platform/scene/scene_object.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas_input.h"
#include "platform/ui/screen_rect.h"

namespace sky {
namespace {

std::unique_ptr<SceneObject> CanvasObject(int id, Vector2 anchor, Vector2 size, Vector2 position) {
  auto o = std::make_unique<SceneObject>(id, "o" + std::to_string(id));
  o->AddPart(ScreenRect::Load({{"anchor", {anchor.x, anchor.y}}, {"size", {size.x, size.y}}}, "test"));
  o->SetLocalPosition(position);
  return o;
}

TEST(ScreenRect, ChildrenFollowTheirPanelsScale) {
  auto panel = CanvasObject(1, {0.5f, 0.5f}, {400, 200}, {0, 0});
  auto label = CanvasObject(2, {0.5f, 0.5f}, {100, 50}, {50, 0});
  label->SetParent(panel.get(), false);
  const Vector2 screen{1080, 1920};
  PixelRect r = ScreenRect::Resolve(*label, screen);
  EXPECT_FLOAT_EQ(r.Centre().x, 590);
  EXPECT_FLOAT_EQ(r.w, 100);
  panel->SetLocalScale({1.5f, 1.5f});  // the highlight of a text pair grows both texts
  r = ScreenRect::Resolve(*label, screen);
  EXPECT_FLOAT_EQ(r.Centre().x, 540 + 75);
  EXPECT_FLOAT_EQ(r.w, 150);
  EXPECT_FLOAT_EQ(ScreenRect::ChainScale(*label).y, 1.5f);
  // Half the reference size halves everything but keeps the anchors.
  r = ScreenRect::Resolve(*label, {540, 960});
  EXPECT_FLOAT_EQ(r.Centre().x, 270 + 37.5f);
  EXPECT_FLOAT_EQ(r.h, 37.5f);
}

// A 1920x1080 screen's stage is its middle 607.5 pixels: the canvas is laid out there, only a
// filling overlay covers the sides, and a press beside the stage reaches no control that was
// laid out there (a button slid aside is out of sight and out of reach).
TEST(ScreenRect, WideScreensLayTheCanvasOutOnTheirStage) {
  const Vector2 wide{1920, 1080};
  const PixelRect stage = ScreenRect::Stage(wide);
  EXPECT_FLOAT_EQ(stage.w, 607.5f);
  EXPECT_FLOAT_EQ(stage.x, (1920 - 607.5f) / 2);
  EXPECT_FLOAT_EQ(ScreenRect::Stage({1080, 2400}).w, 1080);  // a tall screen is all stage
  auto corner = CanvasObject(1, {1, 1}, {100, 100}, {-50, -50});
  EXPECT_FLOAT_EQ(ScreenRect::Resolve(*corner, wide).x + ScreenRect::Resolve(*corner, wide).w, stage.x + stage.w);
  auto fill = std::make_unique<SceneObject>(2, "dim");
  fill->AddPart(ScreenRect::Load({{"size", {1080, 1920}}, {"fill", true}}, "test"));
  const PixelRect all = ScreenRect::Resolve(*fill, wide);
  EXPECT_FLOAT_EQ(all.x, 0);
  EXPECT_FLOAT_EQ(all.w, 1920);

  auto aside = CanvasObject(3, {0.5f, 0.5f}, {400, 200}, {-1100, 0});  // slid out to the left
  aside->AddPart(Button::Load(nlohmann::json::object(), "test"));
  const Vector2 pointer = ScreenRect::Resolve(*aside, wide).Centre();
  ASSERT_LT(pointer.x, stage.x);
  EXPECT_EQ(CanvasInput::HitTest({aside.get()}, pointer, wide), nullptr);
  aside->SetLocalPosition({0, 0});
  EXPECT_EQ(CanvasInput::HitTest({aside.get()}, ScreenRect::Resolve(*aside, wide).Centre(), wide), aside.get());
}

}  // namespace
}  // namespace sky
