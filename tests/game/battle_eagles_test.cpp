// The battle's eagle generator over a small scene of its own: the clock of the small eagles, the
// big eagle eight seconds after each, the height bands, and the sides.
#include <gtest/gtest.h>

#include <string>

#include "battle/mu_enemy_generator.h"
#include "game_harness.h"
#include "platform/gfx/sprite.h"

namespace sky::test {
namespace {

std::string EaglesScene(float y) {
  const std::string h = std::to_string(y);
  return R"({"scene": "Multi", "gravity": [0, 0], "objects": [
    {"name": "Small Eagle", "template": true, "tag": "Mob", "sprite": {},
     "components": [{"type": "EagleController"}]},
    {"name": "Big Eagle", "template": true, "sprite": {},
     "box": {"size": [1.4, 0.8], "trigger": true}, "components": [{"type": "BigEagleController"}]},
    {"name": "Eagles", "active": false, "position": [7, 0]},
    {"name": "Clone Left", "position": [-3.5, )" + h + R"(]},
    {"name": "Clone Right", "position": [3.5, )" + h + R"(]},
    {"name": "EnemyGenerator", "position": [0, )" + h + R"(], "components": [{"type": "MUEnemyGenerator",
     "fields": {"eagleObj": "Small Eagle", "bigEagleObj": "Big Eagle", "cloneRight": "Clone Right",
                "cloneLeft": "Clone Left", "eaglesObj": "Eagles"}}]}]})";
}

struct Band {
  float y;
  float span;        // after the first big eagle
  int lowest, highest;  // the big eagle's height above the generator
};

TEST(BattleEaglesTest, ASmallEagleEveryIntervalABigOneEightSecondsLaterAndTheIntervalByHeight) {
  for (const Band& band : {Band{0.0f, 5.0f, 1, 9}, Band{120.0f, 3.0f, 3, 11}, Band{320.0f, 3.0f, 1, 9}}) {
    GameHarness h;
    h.WriteScene("Multi", EaglesScene(band.y));
    h.Start("Multi");
    auto& generator = FindComp<MUEnemyGenerator>(h.E(), "EnemyGenerator");
    const float dt = 0.25f;  // exact in binary
    std::vector<double> small, big;
    size_t seen = h.E().AllObjects().size();
    for (int i = 0; i < 4 * 40; ++i) {
      h.Frames(1, dt);
      const auto all = h.E().AllObjects();
      for (size_t k = seen; k < all.size(); ++k) {
        SceneObject& o = *all[k];
        if (o.Name() == "Small Eagle") {
          small.push_back(h.E().Time());
          EXPECT_EQ(o.Parent()->Name(), o.GetPart<Sprite>()->FlipX() ? "Clone Left" : "Clone Right");
        }
        if (o.Name() == "Big Eagle") {
          big.push_back(h.E().Time());
          const float above = o.Position().y - band.y;
          EXPECT_GE(above, band.lowest) << band.y;
          EXPECT_LE(above, band.highest) << band.y;
          EXPECT_EQ(std::abs(o.Position().x), 4.0f);
        }
      }
      seen = all.size();
    }
    ASSERT_GE(small.size(), 3u) << band.y;
    EXPECT_DOUBLE_EQ(small[0], 3.25) << band.y;  // more than 3 seconds
    ASSERT_FALSE(big.empty());
    EXPECT_DOUBLE_EQ(big[0], small[0] + 8.0) << band.y;
    // Above the last band nothing changes the first interval of 3.
    EXPECT_EQ(generator.Span(), band.span) << band.y;
  }
}

}  // namespace
}  // namespace sky::test
