/*
 * Builds a Text part from its JSON object, with defaults for absent keys and an error for a size
 * of zero or less.
 */
#include "platform/ui/text.h"

#include "platform/base/json_reader.h"

namespace sky {

const PartKind Text::kKind{{.key = "text", .order = 50, .read = &PartKind::ReadByLoad<Text>, .screenSpace = true}};

std::unique_ptr<Text> Text::Load(const nlohmann::json& part, const std::string& where) {
  JsonReader r(part, where + ", text");
  r.OnlyKeys({"value", "size", "color", "align", "shadow", "outline"});
  auto t = std::make_unique<Text>();
  t->value_ = r.String("value", "");
  t->size_ = r.Float("size", 64.0f);
  if (t->size_ <= 0.0f) r.Fail("size", "must be greater than 0");
  t->color_ = r.Colour("color", Color{});
  // The choice's index is cast, so the names must stay in Align's order; 1 is Center.
  t->align_ = static_cast<Align>(r.Choice("align", {"left", "center", "right"}, 1));
  t->shadow_ = r.Bool("shadow", false);
  t->outline_ = r.Bool("outline", false);
  return t;
}

}  // namespace sky
