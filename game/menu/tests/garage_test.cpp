/*
 * Drives the garage, the level buttons and some components around them with the calls and taps a
 * player causes, then checks the saved keys, the process-wide GameManager and the widgets.
 * OpenGarage seeds the store, loads the menu and runs the fade to its end, so garage tests begin
 * on the stored bus. Order matters when seeding: options and SelectedBus go in before OpenGarage,
 * lock states after it.
 */
#include <gtest/gtest.h>

#include "engine/tween/tween.hpp"
#include "game/menu/buy_button_look.hpp"
#include "game/menu/tests/menu_fixture.hpp"
#include "game/menu/unlock_bus_dialog.hpp"
#include "game/menu/vehicle_specification.hpp"

namespace menu_test {
namespace {

class GarageTest : public MenuTest {
 protected:
  // The menu started and the garage on screen, on the stored bus.
  void OpenGarage(std::int32_t coins = 5000) {
    // Initialised sets the balance and puts the KivBus keys from 2 up back to 1, so a test that
    // wants a bought bus writes its 0 after OpenGarage. SelectedBus is left alone and can be set
    // before.
    Initialised(coins);
    Start();
    menu->PlayGameButton();
    // The switch comes 0.5 s into the fade and the overlay goes at 1.25 s, so 1.3 s leaves no fade
    // running.
    RunFor(1.3);
  }
};

TEST_F(GarageTest, BrowsingStopsAtBothEndsAndShowsEachBusState) {
  prefs->MemoryPrefs::set_int("KivBus3", 0);  // bought earlier
  OpenGarage();
  prefs->MemoryPrefs::set_int("KivBus3", 0);
  menu->LastBus();
  EXPECT_EQ(ActiveBus(), 0);
  // One click comes from PlayGameButton inside OpenGarage, the other from LastBus, which sounds
  // even at index 0 where there is nothing to move to.
  EXPECT_EQ(Played("click"), 2);

  struct Step {
    int bus;
    std::string price;
    bool select, buy, locked;
  };
  // Browsing starts at index 0, so the first step lands on index 1. Index 2 is KivBus3, the bought
  // one: no price, and select in place of buy. The repeated last row is a step past the end that
  // must leave everything as it was.
  const Step steps[] = {
      {1, "1000$", false, true, true},  {2, "", true, false, false},
      {3, "5000$", false, true, true},  {4, "8000$", false, true, true},
      {5, "12000$", false, true, true}, {5, "12000$", false, true, true},  // no wrap
  };
  for (const Step& s : steps) {
    menu->NextBus();
    SCOPED_TRACE(s.bus);
    EXPECT_EQ(ActiveBus(), s.bus);
    EXPECT_EQ(price->text, s.price);
    EXPECT_EQ(select_button->active_self(), s.select);
    EXPECT_EQ(buy_button->active_self(), s.buy);
    EXPECT_EQ(locked_label->active_self(), s.locked);
  }
  for (int i = 0; i < 7; ++i) menu->LastBus();
  EXPECT_EQ(ActiveBus(), 0);
  EXPECT_EQ(price->text, "") << "the starter bus never shows a price";
  EXPECT_TRUE(select_button->active_self());
}

TEST_F(GarageTest, PurchaseNeedsStrictlyMoreCoinsThanThePrice) {
  prefs->MemoryPrefs::set_int("KivBus3", 1);
  struct Case {
    std::int32_t coins;
    int bus;
    bool bought;
    std::int32_t left;
  };
  // 3000 coins against the price 3000 are refused, 3001 buy the bus and leave 1. The starter bus
  // is refused even with 999999.
  for (const Case& c :
       {Case{3000, 2, false, 3000}, Case{3001, 2, true, 1}, Case{999999, 0, false, 999999}}) {
    SCOPED_TRACE(c.coins);
    // The browse count below starts from the stored bus, and the purchase case ends by storing
    // index 2, so the index goes back to 0 for each case.
    prefs->MemoryPrefs::set_int("SelectedBus", 0);
    OpenGarage(c.coins);
    prefs->MemoryPrefs::set_int("KivBus3", 1);
    for (int i = 0; i < c.bus; ++i) menu->NextBus();
    menu->BuyBusButton();
    EXPECT_EQ(no_cash->active_self(), !c.bought);
    EXPECT_EQ(prefs->get_int("UserEarning"), c.left);
    EXPECT_EQ(Played("unlock"), c.bought ? 1 : 0);
    if (c.bus == 2) {
      EXPECT_EQ(prefs->get_int("KivBus3"), c.bought ? 0 : 1);
      EXPECT_EQ(select_button->active_self(), c.bought);
      EXPECT_EQ(buy_button->active_self(), !c.bought);
      EXPECT_EQ(locked_label->active_self(), !c.bought);
    }
    if (c.bought) {
      EXPECT_EQ(earning->text, "1");
      EXPECT_EQ(price->text, "3000$") << "the price stays until the next browse step";
      // Seeding through MemoryPrefs::set_int is not recorded, so this counts the menu's own
      // writes.
      EXPECT_EQ(prefs->writes_of("SelectedBus"), 0) << "buying does not select";
      menu->SelectBusButton();
      EXPECT_EQ(prefs->get_int("UserEarning"), 1) << "a bought bus is not charged again";
    }
  }
}

TEST_F(GarageTest, BuyButtonGreysUntilTheCoinsBuyTheBusOnShow) {
  OpenGarage(1000);
  auto& look = buy_button->add_component<BuyButtonLook>();
  look.menu = menu;
  look.face = &buy_button->add_component<engine::Image>();
  look.caption = &Ui(*rt.scene(), "BuyCaption", buy_button, true).add_component<engine::Text>();
  look.ready = {0.2f, 0.5f, 0.9f, 1.0f};
  menu->NextBus();  // price 1000
  struct Case {
    std::int32_t coins;
    bool ready;
  };
  // The balance also changes on the garage screen (free coins): the look
  // follows it, with the same strict rule as the purchase.
  for (const Case& c : {Case{1000, false}, Case{1001, true}, Case{999, false}}) {
    SCOPED_TRACE(c.coins);
    // Only the store changes here and no menu method is called, so the look has to read the
    // balance again on its next frame.
    prefs->MemoryPrefs::set_int("UserEarning", c.coins);
    rt.step(kFrame);
    EXPECT_EQ(menu->CanBuyCurrentBus(), c.ready);
    EXPECT_EQ(look.face->color, c.ready ? look.ready : look.short_of_coins);
    EXPECT_EQ(look.caption->color, c.ready ? look.caption_ready : look.caption_short);
  }
  menu->LastBus();
  prefs->MemoryPrefs::set_int("UserEarning", 999999);
  rt.step(kFrame);
  EXPECT_FALSE(menu->CanBuyCurrentBus()) << "the starter bus is never sold";
  EXPECT_EQ(look.face->color, look.short_of_coins);
}

TEST_F(GarageTest, SelectStoresTheChoiceAndMovesToTheLevels) {
  OpenGarage(4000);
  prefs->MemoryPrefs::set_int("KivBus2", 0);
  menu->NextBus();
  menu->SelectBusButton();
  GameManager& game = GameManager::Instance();
  EXPECT_EQ(game.bus_number, 1);
  EXPECT_EQ(game.bus_name, "KivBus2");
  EXPECT_EQ(prefs->get_int("SelectedBus"), 1);
  // The bus goes away at once, while the screen itself changes only under the black overlay at 0.5
  // s.
  EXPECT_EQ(ActiveBus(), -1);
  EXPECT_FALSE(locked_label->active_self());
  RunFor(0.55);
  EXPECT_TRUE(level_selection->active_self());

  // The next menu start comes back to the stored bus.
  Start();
  menu->PlayGameButton();
  RunFor(0.7);
  EXPECT_EQ(ActiveBus(), 1);
}

TEST_F(GarageTest, SelectingAStillLockedBusChargesItWithoutACheck) {
  OpenGarage(2000);
  for (int i = 0; i < 3; ++i) menu->NextBus();  // KivBus4, 5000
  menu->SelectBusButton();
  EXPECT_EQ(prefs->get_int("UserEarning"), -3000);
  EXPECT_EQ(earning->text, "-3000");
  EXPECT_EQ(prefs->get_int("KivBus4"), 0);
  EXPECT_EQ(GameManager::Instance().bus_name, "KivBus4");
}

TEST_F(GarageTest, MissingPricesAndEntriesRefuseInsteadOfFailing) {
  // Build reads the options when the scene loads, so they are set before OpenGarage. Three buses
  // with two prices leave index 2 without one.
  options.prices = {0, 1000};
  options.buses = 3;
  OpenGarage(100000);
  menu->NextBus();
  menu->NextBus();  // KivBus3 has no price
  EXPECT_EQ(price->text, "");
  menu->BuyBusButton();
  EXPECT_TRUE(no_cash->active_self());
  EXPECT_EQ(prefs->get_int("KivBus3"), 1);
  menu->SelectBusButton();
  // Without a price a locked bus can be neither charged nor chosen: the coins stay, and the game
  // keeps KivBus1.
  EXPECT_EQ(prefs->get_int("UserEarning"), 100000);
  EXPECT_EQ(GameManager::Instance().bus_name, "KivBus1");

  // A stored index beyond the garage falls back to the starter bus.
  prefs->MemoryPrefs::set_int("SelectedBus", 9);
  Start();
  menu->PlayGameButton();
  RunFor(0.7);
  EXPECT_EQ(ActiveBus(), 0);
}

TEST_F(GarageTest, EmptyGarageIsHarmless) {
  options.buses = 0;
  OpenGarage();
  menu->NextBus();
  menu->LastBus();
  menu->BuyBusButton();
  menu->SelectBusButton();
  menu->BackToMainScreen();
  RunFor(1.3);
  EXPECT_TRUE(menu_buttons->active_self());
}

// --- level selection ---------------------------------------------------------------

TEST_F(MenuTest, StoredCounterOpensLevelButtonsUpToIt) {
  // The counter is the highest open 0-based index: 3 opens buttons 0 to 3, while 15 and 40 lie
  // past the last index 14 and simply open all of them.
  for (const std::int32_t stored : {0, 3, 15, 40}) {
    SCOPED_TRACE(stored);
    Initialised();
    prefs->MemoryPrefs::set_int("LevelLocked", stored);
    Start();
    for (int i = 0; i < 15; ++i) {
      const bool open = i == 0 || i <= stored;
      EXPECT_EQ(levels[i]->get_component<engine::Button>()->enabled(), open) << i;
      if (i > 0) {
        EXPECT_EQ(levels[i]->find_child("Locked")->active_self(), !open) << i;
      }
    }
  }
}

TEST_F(MenuTest, LevelButtonWithoutLockOverlayStillOpens) {
  options.level_lock_children = false;
  Initialised();
  prefs->MemoryPrefs::set_int("LevelLocked", 2);
  Start();
  EXPECT_TRUE(levels[2]->get_component<engine::Button>()->enabled());
  EXPECT_FALSE(levels[3]->get_component<engine::Button>()->enabled());
}

TEST_F(MenuTest, TappedLevelGrowsThePreviousShrinksAndTheIndexIsKept) {
  Initialised();
  prefs->MemoryPrefs::set_int("LevelLocked", 5);
  Start();
  level_selection->set_active(true);
  rt.input().tap("Level2");
  rt.step(kFrame);
  RunFor(0.25);
  EXPECT_NEAR(levels[1]->local_scale().x, 0.95f, 1e-4);
  // The highlight scale has z 0, although the fixture builds the buttons at 0.8 on all three axes.
  EXPECT_NEAR(levels[1]->local_scale().z, 0.0f, 1e-4);
  EXPECT_EQ(GameManager::Instance().mission_no, 1);

  rt.input().tap("Level5");
  rt.step(kFrame);
  RunFor(0.1);
  EXPECT_GT(levels[1]->local_scale().x, 0.8f) << "both tweens take 0.2 s";
  RunFor(0.15);
  EXPECT_NEAR(levels[1]->local_scale().x, 0.8f, 1e-4);
  EXPECT_NEAR(levels[4]->local_scale().x, 0.95f, 1e-4);
  EXPECT_EQ(GameManager::Instance().mission_no, 4);
  EXPECT_EQ(Played("click"), 2);

  // A locked level cannot be tapped.
  rt.input().tap("Level8");
  rt.step(kFrame);
  EXPECT_EQ(GameManager::Instance().mission_no, 4);

  // Tapping the highlighted level again keeps it highlighted.
  rt.input().tap("Level5");
  rt.step(kFrame);
  RunFor(0.25);
  // The button is now both the previous level and the new one, so the shrink must not undo the
  // growth.
  EXPECT_NEAR(levels[4]->local_scale().x, 0.95f, 1e-4);
}

// --- garage-side components ------------------------------------------------------

TEST_F(MenuTest, VehicleSpecificationGrowsItsBarsEachTimeItIsShown) {
  Initialised();
  Start();
  engine::Scene& s = *rt.scene();
  engine::GameObject* bars[3];
  engine::GameObject* panel = nullptr;
  {
    auto guard = s.building();
    panel = &s.create("Specs");
    // Built inactive, so that the showing below comes only after the bars and values are set.
    panel->set_active(false);
    auto& spec = panel->add_component<VehicleSpecification>();
    const char* names[] = {"Speed", "Handling", "Brakes"};
    for (int i = 0; i < 3; ++i) bars[i] = &s.create(names[i], panel);
    spec.speedBar = bars[0]->ref();
    spec.handlingBar = bars[1]->ref();
    spec.brakesBar = bars[2]->ref();
    spec.speed = 0.9f;
    spec.handling = 0.5f;
    spec.brakes = 0.2f;
  }
  for (auto* b : bars) b->set_local_scale({0.0f, 1.0f, 1.0f});
  panel->set_active(true);
  // At 0.1 s a bar is part of the way; by 0.3 s it has reached its value, which is used directly
  // as the x scale.
  RunFor(0.1);
  EXPECT_GT(bars[0]->local_scale().x, 0.0f);
  EXPECT_LT(bars[0]->local_scale().x, 0.9f);
  RunFor(0.2);
  EXPECT_NEAR(bars[0]->local_scale().x, 0.9f, 1e-4);
  EXPECT_NEAR(bars[1]->local_scale().x, 0.5f, 1e-4);
  EXPECT_NEAR(bars[2]->local_scale().x, 0.2f, 1e-4);
  EXPECT_FLOAT_EQ(bars[2]->local_scale().y, 1.0f);
}

TEST_F(MenuTest, UnlockDialogSetsTheFlagBeforeLoadingTheMenu) {
  Initialised();
  Start();
  engine::GameObject& dialog = rt.scene()->create("UnLockBusDialog");
  auto& unlock = dialog.add_component<UnLockBusDialog>();
  // Button names are matched exactly, case included: unlockbus does nothing, UnLockBus acts.
  for (const char* ignored : {"", "unlockbus", "Cancel"}) unlock.Buttons(ignored);
  EXPECT_TRUE(dialog.active_self());
  EXPECT_FALSE(rt.scene_load_pending());
  unlock.Buttons("Close");
  EXPECT_FALSE(dialog.active_self());
  EXPECT_FALSE(GameManager::Instance().isToBusUnLock);

  unlock.Buttons("UnLockBus");
  // Checked before the step that carries out the load, since the new menu reads the flag in its
  // start-up.
  EXPECT_TRUE(GameManager::Instance().isToBusUnLock);
  rt.step(kFrame);
  EXPECT_EQ(rt.active_scene_name(), "MainMenu");
  // The step above loaded the scene, this one runs the menu's start-up; 0.7 s then covers the fade
  // to the garage.
  rt.step(kFrame);
  RunFor(0.7);
  EXPECT_TRUE(bus_selection->active_self()) << "the menu opens the garage";
}

TEST(UnlockDialogScenes, FallsBackToTheMenuSceneWithoutTheAlias) {
  // A runtime of its own, as the MenuTest fixture registers both menu names. Without the fixture,
  // the game state has to be reset here before and after.
  engine::Runtime rt;
  rt.log().set_echo(false);
  ResetGameState();
  rt.register_scene("NewMenu", [](engine::Scene&) {});
  rt.register_scene("GamePlay", [](engine::Scene& s) {
    s.create("UnLockBusDialog").add_component<UnLockBusDialog>();
  });
  rt.load_scene_now("GamePlay");
  rt.scene()->find("UnLockBusDialog")->get_component<UnLockBusDialog>()->Buttons("UnLockBus");
  rt.step(0.01);
  EXPECT_EQ(rt.active_scene_name(), "NewMenu");
  ResetGameState();
}

}  // namespace
}  // namespace menu_test
