#include "platform/gfx/sprite.h"

#include "platform/base/json_reader.h"

namespace sky {

std::unique_ptr<Sprite> Sprite::Load(const nlohmann::json& part, const std::string& where) {
  JsonReader r(part, where + ", sprite");
  r.OnlyKeys({"image", "flipX", "color", "order", "repeatX"});
  auto s = std::make_unique<Sprite>();
  s->image_ = r.String("image", "");
  s->flipX_ = r.Bool("flipX", false);
  s->color_ = r.Colour("color", Color{});
  s->order_ = r.Int("order", 0);
  s->repeatX_ = r.Bool("repeatX", false);
  return s;
}

}  // namespace sky
