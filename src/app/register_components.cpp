/*
 * Fills a component registry with the game's own classes, pairing each with the text that stands
 * for it in scene files. It is the place where the battle, climb, services and shell code meet the
 * platform's scene loader, which then needs no knowledge of them. Play and ShowReplay each call it
 * on a fresh registry, before they build the engine that gets this registry and loads scenes from
 * it.
 */
#include "app/register_components.h"

#include "battle/mu_button.h"
#include "battle/mu_camera_controller.h"
#include "battle/mu_eagle.h"
#include "battle/mu_enemy_generator.h"
#include "battle/mu_game_controller.h"
#include "battle/mu_player1_controller.h"
#include "battle/mu_player2_controller.h"
#include "battle/mu_scaffold_generator.h"
#include "battle/mu_timer.h"
#include "battle/network_object.h"
#include "battle/network_spawner.h"
#include "battle/online_controller.h"
#include "climb/big_eagle_controller.h"
#include "climb/climb_carrot.h"
#include "climb/column_wall.h"
#include "climb/keep_run_button.h"
#include "climb/eagle_controller.h"
#include "climb/eagle_sensor.h"
#include "climb/el_button.h"
#include "climb/el_camera_controller.h"
#include "climb/el_mob_controller.h"
#include "climb/el_player_controller.h"
#include "climb/el_timer.h"
#include "climb/enemy_generator.h"
#include "climb/mob_controller.h"
#include "climb/scaffold.h"
#include "climb/scaffold_generator.h"
#include "climb/scaffold_senser.h"
#include "climb/score_controller.h"
#include "climb/ta_button.h"
#include "climb/ta_camera_controller.h"
#include "climb/ta_player_controller.h"
#include "climb/ta_timer.h"
#include "climb/tutorial_player.h"
#include "climb/tutorial_scaffold.h"
#include "platform/scene/component_registry.h"
#include "services/anti_cheat_controller.h"
#include "services/ad_controller.h"
#include "services/name_controller.h"
#include "services/board_scroll.h"
#include "services/ranking_controller.h"
#include "shell/charactor_tap.h"
#include "shell/menu_button.h"
#include "shell/class_wide.h"
#include "shell/menu_controller.h"
#include "shell/menu_mob_controller.h"
#include "shell/se_controller.h"

namespace sky {

// The class and its text are given separately, so a class can be renamed in C++ while the text
// stays as the scene files have it. A new component that scenes use needs its header above and a
// line here.
void RegisterComponents(ComponentRegistry& registry) {
  // The one step here that is not a pair of class and name; it gets the whole registry.
  class_wide::Share(registry);
  registry.Register<MenuController>("MenuController");
  // The gallery's battle also passes this name to Engine::Call, so look there too before changing
  // it.
  registry.Register<MenuButton>("MenuButton");
  registry.Register<MenuMobController>("MenuMobController");
  // The spelling is part of the key: correcting it here alone would cut off scene files that use
  // it. The same goes for ScaffoldSenser below.
  registry.Register<CharactorTap>("CharactorTap");
  registry.Register<RankingController>("RankingController");
  registry.Register<BoardScroll>("BoardScroll");
  registry.Register<AntiCheatController>("AntiCheatController");
  // Like MenuButton, this name is passed to Engine::Call by the gallery's battle.
  registry.Register<OnlineController>("OnlineController");
  registry.Register<NameController>("NameController");
  registry.Register<AdController>("AdController");
  registry.Register<TAPlayerController>("TAPlayerController");
  registry.Register<ELPlayerController>("ELPlayerController");
  registry.Register<TutorialPlayer>("TutorialPlayer");
  registry.Register<TutorialScaffold>("TutorialScaffold");
  registry.Register<ScaffoldGenerator>("ScaffoldGenerator");
  registry.Register<Scaffold>("Scaffold");
  registry.Register<ScaffoldSenser>("ScaffoldSenser");
  registry.Register<ColumnWall>("ColumnWall");
  registry.Register<KeepRunButton>("KeepRunButton");
  registry.Register<ScoreController>("ScoreController");
  registry.Register<TACameraController>("TACameraController");
  registry.Register<ELCameraController>("ELCameraController");
  registry.Register<TATimer>("TATimer");
  registry.Register<ELTimer>("ELTimer");
  registry.Register<TAButton>("TAButton");
  registry.Register<ELButton>("ELButton");
  registry.Register<SEController>("SEController");
  registry.Register<EnemyGenerator>("EnemyGenerator");
  registry.Register<EagleController>("EagleController");
  registry.Register<EagleSensor>("EagleSensor");
  registry.Register<BigEagleController>("BigEagleController");
  registry.Register<ClimbCarrot>("ClimbCarrot");
  registry.Register<MobController>("MobController");
  registry.Register<ELMobController>("ELMobController");
  // The gallery finds a battle's climbers through the class MUPlayerController, which has no name
  // of its own here; these two are what a scene file can name.
  registry.Register<MUPlayer1Controller>("MUPlayer1Controller");
  registry.Register<MUPlayer2Controller>("MUPlayer2Controller");
  registry.Register<MUGameController>("MUGameController");
  registry.Register<MUButton>("MUButton");
  // The gallery looks this camera up as a TACameraController and casts it, so a lookup by that
  // class has to keep finding it.
  registry.Register<MUCameraController>("MUCameraController");
  registry.Register<MUTimer>("MUTimer");
  registry.Register<MUScaffoldGenerator>("MUScaffoldGenerator");
  registry.Register<MUEnemyGenerator>("MUEnemyGenerator");
  registry.Register<MUEagle>("MUEagle");
  registry.Register<NetworkSpawner>("NetworkSpawner");
  registry.Register<NetworkObject>("NetworkObject");
}

}  // namespace sky
