/*
 * Reads the camera part of a scene object into a Camera, refusing a height that is not above zero
 * and falling back on the member's initial colour for the background.
 */
#include "platform/gfx/camera.h"

#include "platform/base/json_reader.h"

namespace sky {

const PartKind Camera::kKind{{.key = "camera", .order = 110, .read = &PartKind::ReadByLoad<Camera>}};

std::unique_ptr<Camera> Camera::Load(const nlohmann::json& part, const std::string& where) {
  JsonReader r(part, where + ", camera");
  r.OnlyKeys({"height", "background"});
  auto c = std::make_unique<Camera>();
  c->height_ = r.Float("height", 10.0f);
  if (c->height_ <= 0.0f) r.Fail("height", "must be greater than 0");
  c->background_ = r.Colour("background", c->background_);
  return c;
}

}  // namespace sky
