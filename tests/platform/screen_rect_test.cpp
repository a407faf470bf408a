// Canvas layout: anchors against the parent's rectangle, and scales that carry down to children.
#include <gtest/gtest.h>

#include "platform/scene/scene_object.h"
#include "platform/ui/screen_rect.h"

namespace sky {
namespace {

std::unique_ptr<SceneObject> CanvasObject(int id, Vector2 anchor, Vector2 size, Vector2 position) {
  auto o = std::make_unique<SceneObject>(id, "o" + std::to_string(id));
  o->rect = ScreenRect::Load({{"anchor", {anchor.x, anchor.y}}, {"size", {size.x, size.y}}}, "test");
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

}  // namespace
}  // namespace sky
