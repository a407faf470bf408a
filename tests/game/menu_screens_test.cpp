// The menu's screens in the real "Menu" scene: the touch lock, the rules shown once, the best
// scores, the ranking and settings toggles, the battle sub-menu, and share and review.
#include <gtest/gtest.h>

#include "menu_sim_harness.h"
#include "platform/base/settings.h"
#include "platform/gfx/animator.h"
#include "platform/prefs/prefs.h"
#include "platform/system/system_recorder.h"
#include "platform/ui/text.h"
#include "shell/pref_keys.h"

namespace sky::test {
namespace {

using MenuScreens = MenuTest;

// Marks both rules as already read, so choosing a mode opens it directly. Tests that want the
// rules to appear build MenuSim without these.
std::vector<SimOptions::Pref> RulesRead() {
  return {BoolPref(keys::kRuleTA, true), BoolPref(keys::kRuleEL, true)};
}

// Reads a flag on the button's Animator rather than its position, so the answer does not depend on
// how far a slide has got.
bool Param(MenuSim& sim, const std::string& button, const std::string& name) {
  return sim.Obj(button).GetPart<Animator>()->GetBool(name);
}

TEST_F(MenuScreens, AnOpenModeScreenLocksTheOtherModes) {
  for (const char* second : {"SelectEndLess", "SelectMulti"}) {
    SCOPED_TRACE(second);
    // A new scene for each second choice, so that one attempt cannot colour the next.
    MenuSim sim(RulesRead());
    EXPECT_TRUE(MenuButton::GetTouched(sim.E()));  // opened at scene start
    sim.Call("MenuButton", "SelectTimeAttack");
    EXPECT_FALSE(MenuButton::GetTouched(sim.E()));
    // Called by name instead of clicked, so the lock itself has to refuse it and not merely a
    // button that has slid out of reach.
    sim.Call("MenuButton", second);
    EXPECT_FALSE(Param(sim, "Endless Button", "selectedMode"));
    EXPECT_FALSE(Param(sim, "Battle Button", "selectedMode"));
    // Choosing battle sets this flag on the Time Attack button, so it shows whether SelectMulti
    // got through. The board and the score below do the same for Endless.
    EXPECT_FALSE(Param(sim, "Time Attack Button", "removed"));
    EXPECT_FALSE(sim.Active("EL Board"));
    EXPECT_FALSE(sim.Active("Back Button"));
    EXPECT_FALSE(sim.Active("EL Score"));
  }
  // Cancel opens the lock again.
  MenuSim sim(RulesRead());
  sim.Call("MenuButton", "SelectTimeAttack");
  sim.Call("MenuButton", "Cancel");
  EXPECT_TRUE(MenuButton::GetTouched(sim.E()));
  sim.Call("MenuButton", "SelectEndLess");
  EXPECT_TRUE(Param(sim, "Endless Button", "selectedMode"));
  EXPECT_TRUE(sim.Active("EL Board"));
}

TEST_F(MenuScreens, RulesShowOnTheFirstChoiceEverAndAreStoredWhenShown) {
  struct Case { const char* select; const char* rules; const char* board; const char* key; };
  for (const Case& c : {Case{"SelectTimeAttack", "TA Rules", "TA Board/TA Board Panel", keys::kRuleTA},
                        Case{"SelectEndLess", "EL Rules", "EL Board/EL Board Panel", keys::kRuleEL}}) {
    SCOPED_TRACE(c.rules);
    // No stored preferences, so neither mode's rules have been shown yet.
    MenuSim sim;
    sim.Call("MenuButton", c.select);
    EXPECT_TRUE(sim.Active(c.rules));
    EXPECT_FALSE(sim.Active("Cancel Button"));
    EXPECT_FALSE(sim.Active(c.board));
    // The default is false, so a key that was never written fails here.
    EXPECT_TRUE(sim.E().GetPrefs().GetBool(c.key, false));  // before they are closed

    sim.Click(std::string(c.rules) + "/OK Button");
    EXPECT_FALSE(sim.Active(c.rules));
    EXPECT_TRUE(sim.Active("Cancel Button"));
    EXPECT_TRUE(sim.Active(c.board));

    // The next visit of the menu opens the mode without its rules.
    sim.Call("MenuButton", "Cancel");
    // Loading within the same simulation keeps the preferences, as a later visit on the same
    // device would. The frames give the load time to take effect before the new scene is used.
    sim.E().LoadScene("Menu");
    sim.Frames(2);
    sim.Call("MenuButton", c.select);
    EXPECT_FALSE(sim.Active(c.rules));
    EXPECT_TRUE(sim.Active("Cancel Button"));
  }
}

TEST_F(MenuScreens, BestScoresShowTheStoredValueInBothTextsOfThePair) {
  // An empty stored list stands for a player without a score, who must see "0" and not a blank.
  struct Case { std::vector<SimOptions::Pref> stored; const char* select; const char* pair; const char* shown; };
  const Case cases[] = {
      {{}, "SelectTimeAttack", "TA Score", "0"},
      {{}, "SelectEndLess", "EL Score", "0"},
      {{{keys::kTABestScore, "int", "42"}}, "SelectTimeAttack", "TA Score", "42"},
      {{{keys::kELBestScore, "int", "1307"}}, "SelectEndLess", "EL Score", "1307"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pair) + " " + c.shown);
    auto prefs = RulesRead();
    // The score is added to the rules flags; without those the rules would come up in front of the
    // board.
    prefs.insert(prefs.end(), c.stored.begin(), c.stored.end());
    MenuSim sim(prefs);
    // The parent object and the pair inside it are checked separately, as both have to be shown
    // with the mode and hidden again by Cancel.
    EXPECT_FALSE(sim.Active("Best Score"));
    sim.Call("MenuButton", c.select);
    EXPECT_TRUE(sim.Active("Best Score"));
    EXPECT_TRUE(sim.Active(c.pair));
    EXPECT_EQ(sim.Obj(c.pair).GetPart<Text>()->Value(), c.shown);
    // The second text of the pair has the same name with " Light" added, and must not keep an
    // older number.
    EXPECT_EQ(sim.Obj(std::string(c.pair) + " Light").GetPart<Text>()->Value(), c.shown);
    sim.Click("Cancel Button");
    EXPECT_FALSE(sim.Active("Best Score"));
    EXPECT_FALSE(sim.Active(c.pair));
  }
}

TEST_F(MenuScreens, RankingBoardsAndSettingsToggleOpenAndShut) {
  MenuSim sim(RulesRead());
  sim.Click("Settings Button");
  EXPECT_TRUE(sim.Active("Settings Panel"));
  EXPECT_TRUE(sim.Active("Settings Close Button"));
  // The settings panel takes the place of the main menu, its own opening button included.
  for (const char* hidden : {"Time Attack Button", "Endless Button", "Battle Button", "Settings Button"})
    EXPECT_FALSE(sim.Active(hidden)) << hidden;
  sim.Click("Settings Close Button");
  EXPECT_FALSE(sim.Active("Settings Panel"));
  EXPECT_FALSE(sim.Active("Settings Close Button"));
  EXPECT_TRUE(sim.Active("Settings Button"));
  EXPECT_TRUE(sim.Active("Battle Button"));

  for (const char* mode : {"TA", "EL"}) {
    SCOPED_TRACE(mode);
    const std::string m = mode;
    sim.Call("MenuButton", m == "TA" ? "SelectTimeAttack" : "SelectEndLess");
    // The board's panel is itself the button that opens the ranking.
    sim.Click(m + " Board/" + m + " Board Panel");
    EXPECT_TRUE(sim.Active(m + " Ranking"));
    EXPECT_FALSE(sim.Active(m + " Board"));
    // Cancel is hidden while the ranking is open, so the ranking has to be closed before the mode
    // can be left.
    EXPECT_FALSE(sim.Active("Cancel Button"));
    sim.Click(m + " Ranking/Close Button");
    EXPECT_FALSE(sim.Active(m + " Ranking"));
    EXPECT_TRUE(sim.Active(m + " Board"));
    EXPECT_TRUE(sim.Active("Cancel Button"));
    // Leaves the mode so that the touch lock opens; otherwise the next turn's selection of Endless
    // would be ignored.
    sim.Click("Cancel Button");
  }
}

TEST_F(MenuScreens, ModeButtonsSlideAwayAndComeBack) {
  MenuSim sim(RulesRead());
  // The starting places are kept because the return is compared exactly, not within a tolerance.
  const Vector2 ta = sim.Obj("Time Attack Button").LocalPosition();
  const Vector2 el = sim.Obj("Endless Button").LocalPosition();
  const Vector2 multi = sim.Obj("Battle Button").LocalPosition();
  sim.Click("Time Attack Button");
  // Half a second is enough for the slides to finish, so the offsets below are final places and
  // not points on the way.
  sim.For(0.5);
  EXPECT_FLOAT_EQ(sim.Obj("Time Attack Button").LocalPosition().y, ta.y + 290);
  // The chosen button moves up by 290 while the other two leave sideways in opposite directions,
  // each by 1100.
  EXPECT_FLOAT_EQ(sim.Obj("Endless Button").LocalPosition().x, el.x + 1100);
  EXPECT_FLOAT_EQ(sim.Obj("Battle Button").LocalPosition().x, multi.x - 1100);
  sim.Click("Cancel Button");
  sim.For(0.5);
  EXPECT_EQ(sim.Obj("Time Attack Button").LocalPosition(), ta);
  EXPECT_EQ(sim.Obj("Endless Button").LocalPosition(), el);
  EXPECT_EQ(sim.Obj("Battle Button").LocalPosition(), multi);
  sim.Click("Endless Button");  // the main menu's buttons answer taps again where they were
  EXPECT_TRUE(Param(sim, "Endless Button", "selectedMode"));
}

TEST_F(MenuScreens, TheBattleSubMenuBringsInItsButtonsAndTheKeywordField) {
  MenuSim sim(RulesRead());
  sim.Click("Battle Button");
  EXPECT_FALSE(MenuButton::GetTouched(sim.E()));
  EXPECT_TRUE(Param(sim, "Battle Button", "selectedMode"));
  EXPECT_TRUE(Param(sim, "Time Attack Button", "removed"));
  EXPECT_TRUE(Param(sim, "Endless Button", "removed"));
  // The flags are set by the click itself; the places they lead to are checked only after the half
  // second below.
  EXPECT_TRUE(Param(sim, "Friend Battle Button", "movedRight"));
  EXPECT_TRUE(Param(sim, "Random Battle Button", "movedLeft"));
  EXPECT_TRUE(sim.Active("Back Button"));
  EXPECT_FALSE(sim.Active("Settings Button"));
  sim.For(0.5);
  EXPECT_FLOAT_EQ(sim.Obj("Friend Battle Button").LocalPosition().x, 0.0f);
  EXPECT_FLOAT_EQ(sim.Obj("Random Battle Button").LocalPosition().x, 0.0f);

  // The keyword field belongs to the friend battle, so this is opened before going back: Back has
  // to close a screen nested inside the sub-menu too.
  sim.Click("Friend Battle Button");
  EXPECT_TRUE(sim.Active("Keyword Field"));
  EXPECT_TRUE(sim.Active("Keyword Warning"));

  sim.Click("Back Button");
  EXPECT_TRUE(MenuButton::GetTouched(sim.E()));
  for (const char* hidden : {"Back Button", "Keyword Field", "Keyword Warning"})
    EXPECT_FALSE(sim.Active(hidden)) << hidden;
  EXPECT_TRUE(sim.Active("Settings Button"));
  // With these flags cleared the two battle buttons leave again, and the mode buttons lose the
  // state that kept them away.
  EXPECT_FALSE(Param(sim, "Friend Battle Button", "movedRight"));
  EXPECT_FALSE(Param(sim, "Random Battle Button", "movedLeft"));
  EXPECT_FALSE(Param(sim, "Battle Button", "selectedMode"));
  EXPECT_FALSE(Param(sim, "Time Attack Button", "removed"));
}

TEST_F(MenuScreens, ShareSendsTheFixedTextAndReviewOpensTheStorePage) {
  MenuSim sim;
  const std::string store = sim.E().GetSettings().Get(Settings::kStoreUrl);
  // Stops here if the setting is empty, since the comparisons with it below would then prove
  // little.
  ASSERT_FALSE(store.empty());
  sim.Click("Share Button");
  sim.Click("Review Button");
  const auto& shared = sim.Sim().System().SharedItems();
  // Must hold before the first item is read, and shows that one tap shares once.
  ASSERT_EQ(shared.size(), 1u);
  // The line breaks at both ends are part of the text that is sent.
  EXPECT_EQ(shared[0].text, "\n#ピコラン #オンライン対戦\n");
  EXPECT_EQ(shared[0].url, store);
  // Comparing the whole list shows that Review opened the page once and that Share opened nothing.
  EXPECT_EQ(sim.Sim().System().Opened(), std::vector<std::string>{store});
}

TEST_F(MenuScreens, BackToMultiReloadsTheMenu) {
  MenuSim sim(RulesRead());
  sim.Call("MenuButton", "SelectMulti");
  sim.Call("MenuButton", "BackToMulti");
  sim.Frames(2);
  // The list starts with the scene's first load, so a single reload gives two entries.
  EXPECT_EQ(sim.E().Loads(), (std::vector<std::string>{"Menu", "Menu"}));
  // The sub-menu had closed the lock; the reloaded menu has to start with it open.
  EXPECT_TRUE(MenuButton::GetTouched(sim.E()));
  EXPECT_FALSE(sim.Active("Back Button"));
}

}  // namespace
}  // namespace sky::test
