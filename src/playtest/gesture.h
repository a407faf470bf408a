#pragma once
// What a play-testing player can do on a frame: nothing, or one gesture made as a finger makes
// it (a press, then a release in the next frame).
namespace sky::playtest {

enum class Gesture { None, Tap, Right, Left, Down };

// The horizontal speed a gesture gives a standing climber (a drop-through gives none).
float SideSpeedOf(Gesture g);

}  // namespace sky::playtest
