/*
 * Builds an image part from its scene JSON, where both keys may be left out: the name falls back
 * to empty text and the colour to a default Color.
 */
#include "platform/ui/image.h"

#include "platform/base/json_reader.h"

namespace sky {

const PartKind Image::kKind{{.key = "image", .order = 60, .read = &PartKind::ReadByLoad<Image>, .screenSpace = true}};

std::unique_ptr<Image> Image::Load(const nlohmann::json& part, const std::string& where) {
  JsonReader r(part, where + ", image");
  r.OnlyKeys({"image", "color"});
  auto i = std::make_unique<Image>();
  i->image_ = r.String("image", "");
  i->color_ = r.Colour("color", Color{});
  return i;
}

}  // namespace sky
