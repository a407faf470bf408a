#pragma once

// The names by which scenes, tags and objects find one another. Every component uses these
// constants; the scene files use the same strings.
namespace sky::names {

// Scenes.
inline constexpr const char* kMenuScene = "Menu";
inline constexpr const char* kTimeAttackScene = "TimeAttack";
inline constexpr const char* kEndLessScene = "EndLess";
inline constexpr const char* kMultiScene = "Multi";
inline constexpr const char* kTutorialScene = "Tutorial";

// Tags.
inline constexpr const char* kPlayerTag = "Player";
inline constexpr const char* kOtherPlayerTag = "OtherPlayer";
inline constexpr const char* kScaffoldTag = "Scaffold";
inline constexpr const char* kScoreTag = "Score";
inline constexpr const char* kMobTag = "Mob";
inline constexpr const char* kDragonTag = "Dragon";
inline constexpr const char* kCarrotTag = "Carrot";
inline constexpr const char* kScaffoldGeneratorTag = "ScaffoldGenerator";
inline constexpr const char* kMainCameraTag = "MainCamera";
inline constexpr const char* kSETag = "SE";
inline constexpr const char* kTimerTag = "Timer";

// Objects found by name.
inline constexpr const char* kEnemyGeneratorName = "EnemyGenerator";
inline constexpr const char* kNetworkName = "Network";  // the battle's NetworkSpawner

}  // namespace sky::names
