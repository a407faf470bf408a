/*
 * Builds sprites from scene file parts. ReadSprite is the hook that kKind registers for the
 * "sprite" key: it lets Sprite::Load parse the fields, then checks that the sheet file exists, so
 * a misspelt sheet fails while the scene loads.
 */
#include "platform/gfx/sprite.h"

#include <filesystem>

#include "platform/base/json_reader.h"
#include "platform/base/load_error.h"
#include "platform/scene/part_assets.h"

namespace sky {

namespace {
// A sprite reads its picture from a sheet under assets/sprites, which must exist.
std::unique_ptr<Part> ReadSprite(const nlohmann::json& part, const std::string& where,
                                 PartAssets& assets, SceneObject&) {
  auto sprite = Sprite::Load(part, where);
  // "rabbit:idle" gives "rabbit"; with no colon find returns npos and the whole text is the sheet.
  // The frame name is not checked here.
  const std::string sheet = sprite->Image().substr(0, sprite->Image().find(':'));
  if (!sheet.empty() && !std::filesystem::exists(assets.AssetsDir() / "sprites" / (sheet + ".pix")))
    throw LoadError(where + ", sprite.image: no sheet assets/sprites/" + sheet + ".pix");
  return sprite;
}
}  // namespace

const PartKind Sprite::kKind{{.key = "sprite", .order = 10, .read = ReadSprite}};

std::unique_ptr<Sprite> Sprite::Load(const nlohmann::json& part, const std::string& where) {
  JsonReader r(part, where + ", sprite");
  // A new field has to be listed here as well as read below.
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
