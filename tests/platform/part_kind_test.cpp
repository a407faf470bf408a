// Kinds of part: one defined in this file alone is read from scene files, checked, carried by
// copies and freed with its object, as the engine's own kinds are.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "../support/engine_harness.h"
#include "../support/scene_lookup.h"
#include "platform/base/json_reader.h"
#include "platform/base/load_error.h"
#include "platform/physics/body.h"
#include "platform/physics/box.h"
#include "platform/scene/part_kind.h"

namespace sky::test {
namespace {

std::vector<std::string> freed;

// A kind of part of this test's own: {"label": "..."}.
class Badge : public Part {
 public:
  static const PartKind kKind;
  explicit Badge(std::string text) : label(std::move(text)) {}
  ~Badge() override { freed.push_back(label); }
  std::string label;
};

std::unique_ptr<Part> ReadBadge(const nlohmann::json& part, const std::string& where, PartAssets&,
                                SceneObject&) {
  JsonReader r(part, where + ", badge");
  r.OnlyKeys({"label"});
  return std::make_unique<Badge>(r.String("label", ""));
}

const PartKind Badge::kKind{{.key = "badge", .order = 1000, .read = ReadBadge}};

std::vector<std::string> Keys() {
  std::vector<std::string> keys;
  for (const PartKind* kind : PartKind::All()) keys.push_back(kind->Key());
  return keys;
}

TEST(PartKindTest, TheKindsAreReadInTheirOrderAndAKindOfOurOwnComesAfterThem) {
  // The order is the one objects' parts are read (the first bad one is the error) and the
  // reverse of the one they are freed in.
  EXPECT_EQ(Keys(), (std::vector<std::string>{"sprite", "body", "box", "animator", "text", "image",
                                              "button", "slider", "input", "audio", "camera", "rect",
                                              "badge"}));
  EXPECT_THROW(PartKind({.key = "badge", .order = 2000, .read = ReadBadge}), std::logic_error);
  EXPECT_THROW(PartKind({.key = "sticker", .order = 1000, .read = ReadBadge}), std::logic_error);
  EXPECT_EQ(Keys().size(), 13u);
  // The build lists the engine's own, so that every program reading scenes has them all.
  EXPECT_EQ(PartKind::Engine().size(), 12u);
  EXPECT_EQ(std::count(PartKind::Engine().begin(), PartKind::Engine().end(), &Badge::kKind), 0);
}

TEST(PartKindTest, ANewKindIsReadCopiedAndFreedWithItsObject) {
  freed.clear();
  EngineHarness h;
  h.WriteScene("S", R"({"objects": [
    {"name": "Plain"},
    {"name": "Crate", "badge": {"label": "crate"}, "body": {}, "box": {}}]})");
  Engine& e = h.Start("S");
  EXPECT_EQ(FindObj(e, "Plain").GetPart<Badge>(), nullptr);
  SceneObject& crate = FindObj(e, "Crate");
  ASSERT_NE(crate.GetPart<Badge>(), nullptr);
  EXPECT_EQ(crate.GetPart<Badge>()->label, "crate");

  SceneObject& copy = e.Instantiate(crate, {1, 2});
  ASSERT_NE(copy.GetPart<Badge>(), nullptr);
  EXPECT_NE(copy.GetPart<Badge>(), crate.GetPart<Badge>());
  EXPECT_EQ(copy.GetPart<Badge>()->label, "crate");
  ASSERT_NE(copy.GetPart<Box>(), nullptr);
  h.Frames(1);  // the copy is in the world: its box hangs on its body's solver body

  e.Destroy(copy);
  h.Frames(1);
  EXPECT_EQ(freed, std::vector<std::string>{"crate"});
  crate.RemovePart<Badge>();
  EXPECT_EQ(crate.GetPart<Badge>(), nullptr);
  EXPECT_EQ(freed, (std::vector<std::string>{"crate", "crate"}));
}

TEST(PartKindTest, ABadValueOfTheNewKindIsALoadErrorNamingItsField) {
  EngineHarness h;
  h.WriteScene("S", R"({"objects": [{"name": "A", "badge": {"lable": "x"}}]})");
  try {
    h.Start("S");
    FAIL() << "loaded a badge with an unknown field";
  } catch (const LoadError& e) {
    EXPECT_NE(std::string(e.what()).find("object 'A', badge.lable: unknown field"), std::string::npos)
        << e.what();
  }
}

}  // namespace
}  // namespace sky::test
