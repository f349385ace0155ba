/*
 * Runs the menu from its first frame through fades, game loading, the exit dialog and the links,
 * in fixed steps of 0.01 s. Tests seed the store or GameManager, call Start, press buttons or the
 * back key, and look at the widgets just before and just after the moment something is due. Seeds
 * go in ahead of Start when the start-up reads them, such as the marker, the balance and the
 * garage flags. Sound counts tell button presses from silent actions.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "engine/tween/tween.hpp"
#include "game/menu/tests/menu_fixture.hpp"

namespace menu_test {
namespace {

// --- start-up ------------------------------------------------------------------

TEST_F(MenuTest, CoinFloorLiftsLowBalancesOnlyAndRunsBeforeTheLabel) {
  struct Case {
    std::int32_t stored;
    std::int32_t expected;
    int writes;
  };
  // The floor is 1000: 999 and -250 are lifted with one write, while 1000 and 1001 are left
  // without any.
  for (const Case& c : {Case{999, 1000, 1}, Case{1000, 1000, 0}, Case{-250, 1000, 1},
                        Case{1001, 1001, 0}, Case{0, 1000, 1}}) {
    SCOPED_TRACE(c.stored);
    // Initialised seeds past the recorder, so after this clear the count holds just what the menu
    // writes.
    prefs->writes.clear();
    Initialised(c.stored);
    Start();
    EXPECT_EQ(prefs->get_int("UserEarning"), c.expected);
    EXPECT_EQ(prefs->writes_of("UserEarning"), c.writes);
    // A label filled before the floor ran would show the stored amount, 999 in the first case.
    EXPECT_EQ(earning->text, std::to_string(c.expected));
  }
}

TEST_F(MenuTest, FirstRunWritesExactlyTheInitialKeys) {
  GameManager& game = GameManager::Instance();
  // Non-zero values show that the first run resets the game state as well as the store.
  game.mission_no = 9;
  game.bus_number = 4;
  game.current_bus_index = 3;
  Start();
  std::set<std::string> written;
  for (const auto& [key, value] : prefs->writes) written.insert(key);
  EXPECT_EQ(written,
            (std::set<std::string>{"UserEarning", "IAmRunningFirstTime", "LevelLocked", "KivBus2",
                                   "KivBus3", "KivBus4", "KivBus5", "KivBus6"}));
  EXPECT_EQ(prefs->get_int("UserEarning"), 1000);
  EXPECT_EQ(prefs->get_int("IAmRunningFirstTime"), 6676);
  EXPECT_EQ(prefs->get_int("LevelLocked"), 0);
  for (int k = 2; k <= 6; ++k) EXPECT_EQ(prefs->get_int("KivBus" + std::to_string(k)), 1);
  // KivBus1 needs no key: a missing one reads as 0, the bought state.
  EXPECT_FALSE(prefs->has_key("KivBus1"));
  EXPECT_FALSE(prefs->has_key("SelectedBus"));
  EXPECT_FALSE(prefs->has_key("ControllerType"));
  EXPECT_EQ(game.mission_no, 0);
  EXPECT_EQ(game.bus_number, 0);
  EXPECT_EQ(game.current_bus_index, 0);
  EXPECT_EQ(earning->text, "1000");
  EXPECT_EQ(rt.time_scale(), 1.0);
  EXPECT_EQ(rt.application().sleep_timeout(), engine::Application::kNeverSleep);
}

TEST_F(MenuTest, AnyNonZeroMarkerCountsAsInitialised) {
  struct Case {
    std::int32_t marker;
    bool resets;
  };
  for (const Case& c : {Case{0, true}, Case{6676, false}, Case{1, false}, Case{-3, false}}) {
    SCOPED_TRACE(c.marker);
    prefs->MemoryPrefs::set_int("IAmRunningFirstTime", c.marker);
    // 4000 lies above the coin floor, so a balance of 1000 afterwards can only come from the
    // first-run set-up.
    prefs->MemoryPrefs::set_int("UserEarning", 4000);
    prefs->MemoryPrefs::set_int("LevelLocked", 7);
    // 0 is the bought state, and the first run locks the bus again with 1.
    prefs->MemoryPrefs::set_int("KivBus3", 0);
    Start();
    EXPECT_EQ(prefs->get_int("LevelLocked"), c.resets ? 0 : 7);
    EXPECT_EQ(prefs->get_int("KivBus3"), c.resets ? 1 : 0);
    EXPECT_EQ(prefs->get_int("UserEarning"), c.resets ? 1000 : 4000);
  }
}

TEST_F(MenuTest, StartSetsTheTimeScaleBackToOne) {
  Initialised();
  rt.set_time_scale(0.0001);
  Start();
  EXPECT_EQ(rt.time_scale(), 1.0);
}

// --- fades ------------------------------------------------------------------------

TEST_F(MenuTest, PlayButtonSwitchesAtHalfASecondAndClearsTheOverlayAt1_25) {
  Initialised();
  prefs->MemoryPrefs::set_int("SelectedBus", 2);
  Start();
  menu->PlayGameButton();
  EXPECT_TRUE(black->active_self());
  EXPECT_EQ(Played("click"), 1);

  // The overlay is opaque by 0.3 s, but the screens change at 0.5 s, so the change happens behind
  // black.
  RunFor(0.3);
  EXPECT_NEAR(engine::TweenService::get_alpha(*black), 1.0f, 1e-3);
  EXPECT_TRUE(menu_buttons->active_self());
  EXPECT_FALSE(bus_selection->active_self());

  RunFor(0.25);  // 0.55
  EXPECT_FALSE(menu_buttons->active_self());
  EXPECT_FALSE(main_background->active_self());
  EXPECT_TRUE(bus_selection->active_self());
  EXPECT_EQ(ActiveBus(), -1) << "the bus model waits 0.15 s after the switch";
  // The stored bus is locked: no select button, the locked label instead.
  EXPECT_FALSE(select_button->active_self());
  EXPECT_TRUE(locked_label->active_self());

  RunFor(0.15);  // 0.70
  EXPECT_EQ(ActiveBus(), 2);
  // Still there at 1.20 s and gone at 1.30 s, which brackets the end at 1.25 s.
  RunFor(0.5);  // 1.20
  EXPECT_TRUE(black->active_self());
  RunFor(0.1);  // 1.30
  EXPECT_FALSE(black->active_self());
  EXPECT_NEAR(engine::TweenService::get_alpha(*black), 0.0f, 1e-3);
}

TEST_F(MenuTest, GarageReturnOpensTheGarageWithoutDarkening) {
  Initialised();
  prefs->MemoryPrefs::set_int("SelectedBus", 1);
  prefs->MemoryPrefs::set_int("KivBus2", 0);
  // Set before the load because the start-up reads this flag and clears it in the same frame.
  GameManager::Instance().isForGarage = true;
  rt.load_scene_now("NewMenu");
  rt.step(kFrame);
  EXPECT_FALSE(GameManager::Instance().isForGarage);
  EXPECT_TRUE(bus_selection->active_self());
  EXPECT_FALSE(menu_buttons->active_self());
  EXPECT_TRUE(select_button->active_self());
  // This path skips the darkening, yet the bus keeps its 0.15 s delay.
  EXPECT_FALSE(black->active_self());
  EXPECT_FLOAT_EQ(engine::TweenService::get_alpha(*black), 0.0f);
  EXPECT_EQ(ActiveBus(), -1);
  RunFor(0.15);
  EXPECT_EQ(ActiveBus(), 1);
}

TEST_F(MenuTest, UnlockFlagFadesToTheFirstBusAndStaysUntilABusIsSelected) {
  Initialised();
  prefs->MemoryPrefs::set_int("SelectedBus", 3);
  GameManager::Instance().isToBusUnLock = true;
  Start();
  EXPECT_TRUE(black->active_self());
  RunFor(0.7);
  EXPECT_TRUE(bus_selection->active_self());
  // The unlock flag overrides the stored index 3.
  EXPECT_EQ(ActiveBus(), 0);
  menu->BackToMainScreen();
  RunFor(1.3);
  // Going back to the main screen does not use the flag up; selecting a bus does, at the end of
  // the test.
  EXPECT_TRUE(GameManager::Instance().isToBusUnLock);

  // The next menu start goes to the garage again.
  Start();
  RunFor(0.7);
  EXPECT_TRUE(bus_selection->active_self());
  menu->SelectBusButton();
  EXPECT_FALSE(GameManager::Instance().isToBusUnLock);
}

TEST_F(MenuTest, BackButtonsReturnThroughBlack) {
  Initialised();
  Start();
  menu->PlayGameButton();
  RunFor(1.3);
  menu->BackToMainScreen();
  EXPECT_EQ(ActiveBus(), -1) << "the bus is hidden while the overlay darkens";
  EXPECT_EQ(Played("back"), 1);
  RunFor(0.45);
  EXPECT_TRUE(bus_selection->active_self());
  RunFor(0.1);
  EXPECT_TRUE(menu_buttons->active_self());
  EXPECT_TRUE(main_background->active_self());
  EXPECT_FALSE(bus_selection->active_self());

  menu->PlayGameButton();
  RunFor(1.3);
  menu->SelectBusButton();
  RunFor(0.55);
  EXPECT_TRUE(level_selection->active_self());
  EXPECT_FALSE(bus_selection->active_self());
  // Together with the 0.55 s above this passes 1.25 s, so the next fade starts with none running.
  RunFor(1.0);
  menu->BackToBusSelection();
  RunFor(0.55);
  EXPECT_FALSE(level_selection->active_self());
  EXPECT_TRUE(bus_selection->active_self());
  EXPECT_TRUE(select_button->active_self());
  // 0.55 s is too early for the usual delayed bus, which would come at 0.5 + 0.15 = 0.65 s.
  EXPECT_EQ(ActiveBus(), 0) << "back from the levels shows the bus at once";
}

TEST_F(MenuTest, LoadGameShowsTheLoadingScreenAtOnceAndLoadsAfterHalfASecond) {
  struct Case {
    std::int32_t mission;
    std::int32_t plays;
  };
  // 15 is what "Next" on the last level used to leave behind.
  for (const Case& c : {Case{4, 4}, Case{15, 14}, Case{-2, 0}}) {
    SCOPED_TRACE(c.mission);
    Initialised();
    Start();
    // LoadGame keeps the index within the 15 levels: 15 becomes 14, -2 becomes 0 and 4 stays.
    GameManager::Instance().mission_no = c.mission;
    menu->LoadGame();
    EXPECT_TRUE(loading->active_self());
    EXPECT_FALSE(level_selection->active_self());
    RunFor(0.45);
    EXPECT_EQ(rt.active_scene_name(), "NewMenu");
    RunFor(0.1);
    // One more frame for the requested load to take effect.
    rt.step(kFrame);
    EXPECT_EQ(rt.active_scene_name(), "GamePlay");
    EXPECT_EQ(GameManager::Instance().mission_no, c.plays);
  }
}

// --- exit dialog -------------------------------------------------------------------

TEST_F(MenuTest, BackKeyOpensTheExitDialogAndNoClosesItAfterThreeTenths) {
  Initialised();
  Start();
  rt.input().press_back();
  rt.step(kFrame);
  EXPECT_TRUE(exit_dialog->active_self());
  EXPECT_TRUE(exit_background->active_self());
  RunFor(0.3);
  // Opening grows the dialog from the 0.3 the fixture gives it to full size.
  EXPECT_NEAR(exit_dialog->local_scale().x, 1.0f, 1e-4);
  EXPECT_EQ(Played("click") + Played("back"), 0) << "the back key is silent";

  menu->NoExitButton();
  RunFor(0.25);
  EXPECT_TRUE(exit_dialog->active_self());
  // The shrink has ended by 0.25 s, but the dialog is hidden only at 0.3 s.
  EXPECT_NEAR(exit_dialog->local_scale().x, 0.3f, 1e-4);
  RunFor(0.1);
  EXPECT_FALSE(exit_dialog->active_self());
  EXPECT_FALSE(exit_background->active_self());

  // A second back key closes the dialog as "No" does, silently.
  rt.input().press_back();
  rt.step(kFrame);
  EXPECT_TRUE(exit_dialog->active_self());
  // This press comes one frame after the opening, while the dialog is still growing, and must
  // close it all the same.
  rt.input().press_back();
  rt.step(kFrame);
  RunFor(0.35);
  EXPECT_FALSE(exit_dialog->active_self());
  EXPECT_FALSE(exit_background->active_self());
  EXPECT_FALSE(rt.application().quit_requested());
  EXPECT_EQ(Played("click") + Played("back"), 1) << "only the No button's click";

  menu->YesExitButton();
  EXPECT_TRUE(rt.application().quit_requested());
  EXPECT_EQ(Played("back"), 1);
}

TEST_F(MenuTest, BackKeyOnTheGarageAndLevelScreensGoesBackOneScreen) {
  Initialised();
  Start();
  menu->PlayGameButton();
  RunFor(1.3);
  menu->SelectBusButton();
  RunFor(1.3);
  ASSERT_TRUE(level_selection->active_self());

  rt.input().press_back();
  rt.step(kFrame);
  rt.input().press_back();  // mid-fade: no second move
  rt.step(kFrame);
  RunFor(1.3);
  EXPECT_FALSE(level_selection->active_self());
  EXPECT_TRUE(bus_selection->active_self());
  EXPECT_FALSE(exit_dialog->active_self());

  rt.input().press_back();
  rt.step(kFrame);
  RunFor(1.3);
  EXPECT_FALSE(bus_selection->active_self());
  EXPECT_TRUE(menu_buttons->active_self());
  EXPECT_FALSE(exit_dialog->active_self());
  // One sound for each screen left; the press during the fade adds none.
  EXPECT_EQ(Played("back"), 2);

  // Only the main screen asks about quitting.
  rt.input().press_back();
  rt.step(kFrame);
  EXPECT_TRUE(exit_dialog->active_self());
}

// --- links and free coins ------------------------------------------------------------

TEST_F(MenuTest, LinksOpenTheirWebPagesAndRefuseAnythingElse) {
  Initialised();
  Start();
  menu->RateUsButton();
  menu->MoreApps();
  menu->PrivacyPolicy();
  // Kept as a reference, so the links opened further down show up in it too.
  const auto& opened = rt.application().opened_urls();
  ASSERT_EQ(opened.size(), 3u);
  for (const auto& url : opened) EXPECT_TRUE(engine::Application::is_web_url(url)) << url;
  EXPECT_EQ(std::set<std::string>(opened.begin(), opened.end()).size(), 3u);
  EXPECT_EQ(Played("click"), 3);

  setenv("KERBSIDE_STORE_URL", "https://store.example.org/kerbside", 1);
  // A file address is no web page, so of the two buttons below just the store one opens, taking
  // the count from 3 to 4.
  setenv("KERBSIDE_PRIVACY_URL", "file:///etc/passwd", 1);
  menu->RateUsButton();
  menu->PrivacyPolicy();
  // Cleared before the assertion, because a failed ASSERT leaves the test and the variables would
  // stay set for later tests.
  unsetenv("KERBSIDE_STORE_URL");
  unsetenv("KERBSIDE_PRIVACY_URL");
  ASSERT_EQ(opened.size(), 4u);
  EXPECT_EQ(opened.back(), "https://store.example.org/kerbside");
}

TEST_F(MenuTest, FreeCashOpensTheRewardedDialogSilently) {
  Initialised();
  Start();
  menu->FreeCashButton();
  EXPECT_TRUE(rewarded->active_self());
  EXPECT_EQ(Played("click"), 0);
}

}  // namespace
}  // namespace menu_test
