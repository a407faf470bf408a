/*
 * Works out where a canvas object lies on the screen, in pixels. Load fills a ScreenRect from
 * JSON, and Resolve combines it with the object's live position and scale. Resolve starts from the
 * stage, or from the parent's own resolved rectangle when the parent has a ScreenRect, and
 * recurses up that chain. Nothing is cached here, so moving or scaling a parent shows in the next
 * call.
 */
#include "platform/ui/screen_rect.h"

#include <algorithm>
#include <cmath>

#include "platform/base/json_reader.h"
#include "platform/base/load_error.h"
#include "platform/scene/scene_object.h"

namespace sky {

namespace {
// The canvas places screen-space parts by their object's rect, so they cannot go without one.
void NeedRect(const SceneObject& object, const std::string& where) {
  if (object.GetPart<ScreenRect>()) return;
  const std::vector<const PartKind*>& kinds = PartKind::All();
  auto onScreen = [&](const PartKind* kind) { return kind->ScreenSpace() && object.GetPart(*kind); };
  if (std::none_of(kinds.begin(), kinds.end(), onScreen)) return;
  std::string keys;
  for (const PartKind* kind : kinds)
    if (kind->ScreenSpace()) keys += (keys.empty() ? "" : ", ") + std::string(kind->Key());
  throw LoadError(where + ", rect: screen-space parts (" + keys + ") need a rect");
}
}  // namespace

const PartKind ScreenRect::kKind{{.key = "rect", .order = 120, .read = &PartKind::ReadByLoad<ScreenRect>,
                                  .rule = NeedRect}};

std::unique_ptr<ScreenRect> ScreenRect::Load(const nlohmann::json& part,
                                             const std::string& where) {
  JsonReader r(part, where + ", rect");
  r.OnlyKeys({"anchor", "size", "fill"});
  auto rect = std::make_unique<ScreenRect>();
  rect->anchor_ = r.Vec2("anchor", rect->anchor_);
  rect->size_ = r.Vec2("size", rect->size_);
  rect->fill_ = r.Bool("fill", false);
  if (rect->size_.x < 0 || rect->size_.y < 0) r.Fail("size", "must not be negative");
  return rect;
}

float ScreenRect::CanvasScale(Vector2 screen) {
  // The smaller ratio wins, so the reference layout fits both ways: 1080x2400 gives min(1, 1.25) =
  // 1.
  return std::min(screen.x / kReferenceWidth, screen.y / kReferenceHeight);
}

PixelRect ScreenRect::Stage(Vector2 screen) {
  // For a 1920x1080 screen this is 607.5, and the column starts at x = 656.25.
  const float width = screen.y * kReferenceWidth / kReferenceHeight;
  if (screen.x <= width) return {0, 0, screen.x, screen.y};
  return {(screen.x - width) * 0.5f, 0, width, screen.y};
}

Vector2 ScreenRect::ChainScale(const SceneObject& object) {
  Vector2 scale = object.LocalScale();
  // The walk stops at the first ancestor without a rect, so scales above it do not count.
  for (const SceneObject* p = object.Parent(); p && p->GetPart<ScreenRect>(); p = p->Parent())
    scale = {scale.x * p->LocalScale().x, scale.y * p->LocalScale().y};
  return scale;
}

PixelRect ScreenRect::Resolve(const SceneObject& object, Vector2 screen) {
  const ScreenRect& r = *object.GetPart<ScreenRect>();
  if (r.fill_) return {0, 0, screen.x, screen.y};
  PixelRect parent = Stage(screen);
  // A filling parent resolves to the whole screen, so its children are anchored to that and not to
  // the stage.
  if (object.Parent() && object.Parent()->GetPart<ScreenRect>()) parent = Resolve(*object.Parent(), screen);
  const float s = CanvasScale(screen);
  const Vector2 scale = ChainScale(object);
  // The offset takes the parents' scale but not the object's own, which resizes it about its
  // centre without moving it.
  const Vector2 parentScale = object.Parent() && object.Parent()->GetPart<ScreenRect>()
                                  ? ChainScale(*object.Parent())
                                  : Vector2{1.0f, 1.0f};
  const Vector2 centre{
      parent.x + parent.w * r.anchor_.x + object.LocalPosition().x * s * parentScale.x,
      parent.y + parent.h * r.anchor_.y + object.LocalPosition().y * s * parentScale.y};
  // A mirrored object has a negative scale; its rectangle must keep a positive size for Contains
  // to work.
  const float w = r.size_.x * s * std::fabs(scale.x);
  const float h = r.size_.y * s * std::fabs(scale.y);
  return {centre.x - w * 0.5f, centre.y - h * 0.5f, w, h};
}

}  // namespace sky
