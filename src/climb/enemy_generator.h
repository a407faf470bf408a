#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "platform/scene/component.h"

namespace sky {

// Sends the enemies of a climb across the column: a small eagle (now and then a small dragon)
// each time the spawn interval has passed, from a random side at a random height next to that
// side's anchor, and 8 seconds later a big eagle (big dragon) from the side where the small one
// left. Each big enemy sets the interval from the generator's height, so the higher the climb,
// the shorter the pause between enemies.
class EnemyGenerator : public Component {
 public:
  static constexpr float kStartSpan = 6.0f;
  static constexpr float kBigDelay = 8.0f;
  static constexpr float kBigX = 4.0f;
  // Side numbers: small enemies of side 1 enter from the left, those of side 2 from the right.
  static constexpr int32_t kFromLeft = 1;
  static constexpr int32_t kFromRight = 2;

  // A height band of a big enemy: below `below` (first match wins), set the interval to `span`
  // and add `extraOffset` to the height above the generator. Above the last band nothing
  // changes.
  struct Band {
    float below;
    float span;
    int extraOffset;
  };
  static constexpr Band kEagleBands[] = {{150.0f, 2.5f, 2}, {250.0f, 2.0f, 0}, {300.0f, 1.0f, 0}};
  // The first band that `y` is below, null above the last one.
  static const Band* BandAt(std::span<const Band> bands, float y);
  // Puts a fresh small enemy of `side` at its anchor, `h` fifths of a unit off its height.
  static void PutSmall(SceneObject& copy, int32_t side, float h, SceneObject* cloneLeft,
                       SceneObject* cloneRight);
  // Puts a fresh big enemy of side `num` at `y`, coming back from the side its small one left on.
  static void PutBig(SceneObject& copy, int32_t num, float y);

  static constexpr Band kDragonBands[] = {{60.0f, 2.5f, 0},  {90.0f, 2.0f, 0},  {130.0f, 2.0f, 2},
                                          {190.0f, 1.0f, 0}, {250.0f, 0.7f, 0}};

  // An enemy in flight, as the generator placed it: its side, its height (small: the fifths off
  // the anchor; big: the world y) and when.
  struct Flight {
    int32_t side;
    float height;
    double time;
  };
  // How long enemies of one size share a height with a newcomer: one from the other side until
  // it has passed the newcomer's start (they would meet head-on, one drawn over the other), one
  // from the same side until it is a picture's width ahead.
  // Heights closer than `apart` are one.
  struct Crossing {
    double headOn;
    double ahead;
    float apart;
  };
  static constexpr Crossing kSmallCrossing{7.0, 1.4, 0.5f};  // 1 unit a second, anchors 7 apart
  static constexpr Crossing kBigCrossing{5.4, 1.7, 1.0f};    // 1.5 a second, from x = -4 to +4
  // Whether a newcomer of `side` at `height` would meet or overlap one of `flights` at `now`.
  static bool Taken(const std::vector<Flight>& flights, const Crossing& crossing, int32_t side, float height,
                    double now);

  void Describe(Fields& f) override;
  void Update() override;

  float SpawnTime() const { return time; }
  float Span() const { return span; }
  int32_t DragonNum() const { return dragonNum; }

 private:
  void CountTime();
  void GenerateEagle();
  void GenerateDragon();
  // Draws a side and a height, places a copy of `templ` at that side's anchor and returns the
  // side; also draws the kind of the next spawn.
  int32_t PlaceSmall(const SceneObject& templ);
  Sequence GenerateBigEagle(int32_t num);
  Sequence GenerateBigDragon(int32_t num);
  Sequence GenerateBig(const SceneObject* templ, std::span<const Band> bands, int32_t num);
  // Forgets the flights that can meet no newcomer any more and notes `flight`.
  static void Note(std::vector<Flight>& flights, const Crossing& crossing, Flight flight);

  SceneObject* eagleObj = nullptr;
  SceneObject* bigEagleObj = nullptr;
  SceneObject* dragonObj = nullptr;
  SceneObject* bigDragonObj = nullptr;
  SceneObject* cloneRight = nullptr;
  SceneObject* cloneLeft = nullptr;
  float time = kStartSpan;
  float span = kStartSpan;
  int32_t dragonNum = 1;
  // Two enemies of a size never fly at one height where they would meet or overlap: a height
  // that is taken moves up to the next free one (small: a fifth, big: a unit).
  std::vector<Flight> smallFlights_;
  std::vector<Flight> bigFlights_;
};

}  // namespace sky
