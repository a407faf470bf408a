/*
 * Loads body and box parts straight from JSON, with no scene or physics world, and checks the
 * values they end up with or the text of the error they raise. The two plain tests pair a JSON
 * object that sets the fields with an empty one that must give the defaults. The parameterized
 * test feeds one malformed part at a time and compares the whole message. The location string
 * handed to the loader must come back at the front of that message.
 */
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "../support/case_name.h"
#include "platform/base/load_error.h"
#include "platform/physics/body.h"
#include "platform/physics/box.h"

namespace sky {
namespace {

using nlohmann::json;

// Stands in for the location a scene reader would pass; the expected messages continue it
// directly, which is why each of them starts with a comma.
const std::string kWhere = "scene 'Climb', object 'Player'";

TEST(PhysicsLoad, BodyPartReadsEveryFieldAndDefaultsTheRest) {
  const auto full = Body::Load(json::parse(R"({"type": "kinematic", "mass": 2.5, "gravityScale": 0,
                                               "velocity": [1, -2], "fixedRotation": false})"),
                               kWhere);
  EXPECT_EQ(full->Type(), BodyType::Kinematic);
  EXPECT_EQ(full->Mass(), 2.5f);
  EXPECT_EQ(full->GravityScale(), 0.0f);
  EXPECT_EQ(full->Velocity(), Vector2(1, -2));

  // An empty object is valid input, so no field of a body is required. The checks below pin the
  // defaults, and changing one would alter scene files that leave that field out.
  const auto plain = Body::Load(json::object(), kWhere);
  EXPECT_EQ(plain->Type(), BodyType::Dynamic);
  EXPECT_EQ(plain->Mass(), 1.0f);
  EXPECT_EQ(plain->GravityScale(), 1.0f);
  EXPECT_EQ(plain->Velocity(), Vector2(0, 0));
  EXPECT_EQ(Body::Load(json::parse(R"({"type": "static"})"), kWhere)->Type(), BodyType::Static);
}

TEST(PhysicsLoad, BoxPartReadsEveryFieldAndDefaultsTheRest) {
  // The values differ from the defaults checked further down, so a field that was skipped while
  // reading would show up here.
  const auto full = Box::Load(json::parse(R"({"size": [1.4, 0.2], "offset": [0, -0.1],
                                             "enabled": false, "trigger": true, "oneWay": true,
                                             "friction": 0})"),
                              kWhere);
  EXPECT_EQ(full->Size(), Vector2(1.4f, 0.2f));
  EXPECT_EQ(full->Offset(), Vector2(0, -0.1f));
  EXPECT_FALSE(full->Enabled());
  EXPECT_TRUE(full->IsTrigger());
  EXPECT_TRUE(full->OneWay());
  EXPECT_EQ(full->Friction(), 0.0f);

  const auto plain = Box::Load(json::object(), kWhere);
  EXPECT_EQ(plain->Size(), Vector2(1, 1));
  EXPECT_EQ(plain->Offset(), Vector2(0, 0));
  EXPECT_TRUE(plain->Enabled());
  EXPECT_FALSE(plain->IsTrigger());
  EXPECT_FALSE(plain->OneWay());
  EXPECT_EQ(plain->Friction(), 0.4f);
}

// One malformed part and the exact text its error must end with.
struct BadPart {
  const char* part;  // "body" or "box"
  const char* json;
  const char* message;  // after kWhere
};
// GoogleTest finds this by argument-dependent lookup and prints the part and its JSON when a case
// fails, instead of the bytes of three pointers.
void PrintTo(const BadPart& c, std::ostream* out) { *out << c.part << " " << c.json; }

class LoadErrors : public ::testing::TestWithParam<BadPart> {};

TEST_P(LoadErrors, NameTheSceneObjectAndField) {
  const BadPart c = GetParam();
  const json part = json::parse(c.json);
  try {
    // Anything other than "body" is loaded as a box, so a misspelt kind in the table would be
    // tested as one.
    if (std::string(c.part) == "body") {
      Body::Load(part, kWhere);
    } else {
      Box::Load(part, kWhere);
    }
    // Reached when loading did not throw. FAIL returns from the test, and an exception of another
    // type is not caught here, so GoogleTest reports it as a failure.
    FAIL() << "loaded " << c.json;
  } catch (const LoadError& e) {
    // The right side is a std::string, so this compares characters and not pointers, and the full
    // message has to match.
    EXPECT_EQ(e.what(), kWhere + c.message);
  }
}

// A zero and a negative mass get the same message, while a friction of 0 is valid and so only a
// negative one is listed. The case holding both oneWay and enabled expects the error for enabled.
INSTANTIATE_TEST_SUITE_P(
    Physics, LoadErrors,
    ::testing::Values(
        BadPart{"body", R"([1])", ", body: expected an object"},
        BadPart{"body", R"({"type": "floating"})",
                ", body.type: expected one of dynamic, static, kinematic"},
        BadPart{"body", R"({"mass": "heavy"})", ", body.mass: expected a number"},
        BadPart{"body", R"({"mass": 0})", ", body.mass: expected a positive number"},
        BadPart{"body", R"({"mass": -1})", ", body.mass: expected a positive number"},
        BadPart{"body", R"({"gravityScale": true})", ", body.gravityScale: expected a number"},
        BadPart{"body", R"({"velocity": [1]})", ", body.velocity: expected [x, y]"},
        BadPart{"body", R"({"fixedRotation": 1})", ", body.fixedRotation: expected true or false"},
        BadPart{"body", R"({"drag": 1})", ", body.drag: unknown field"},
        BadPart{"box", R"("big")", ", box: expected an object"},
        BadPart{"box", R"({"size": [1]})", ", box.size: expected [w, h]"},
        BadPart{"box", R"({"size": {"w": 1, "h": 1}})", ", box.size: expected [w, h]"},
        BadPart{"box", R"({"size": [0, 1]})", ", box.size: expected [w, h] with w and h above 0"},
        BadPart{"box", R"({"size": [1, -2]})", ", box.size: expected [w, h] with w and h above 0"},
        BadPart{"box", R"({"offset": "up"})", ", box.offset: expected [x, y]"},
        BadPart{"box", R"({"trigger": "yes"})", ", box.trigger: expected true or false"},
        BadPart{"box", R"({"oneWay": null, "enabled": 0})",
                ", box.enabled: expected true or false"},
        BadPart{"box", R"({"friction": -0.1})", ", box.friction: expected a number of 0 or more"},
        BadPart{"box", R"({"bounce": 1})", ", box.bounce: unknown field"}),
    test::CaseName());

}  // namespace
}  // namespace sky
