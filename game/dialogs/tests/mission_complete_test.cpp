/*
 * Checks the dialog of a won level, from showing to each way out. Make adds an inactive dialog to
 * the current scene, and Show activates it, which runs the completion logic at once offline or
 * after a delay online. GameManager and the prefs supply the mission, reward, coins and locks, so
 * tests set them before Show. Button tests then look at the queued scene load or at the level
 * objects swapped in place.
 */
#include <gtest/gtest.h>

#include "engine/audio/audio.hpp"
#include "game/dialogs/mission_complete_dialog.hpp"
#include "game/dialogs/tests/dialog_fixture.hpp"

namespace dialog_test {
namespace {

class CompleteDialogTest : public DialogTest {
 protected:
  CompleteDialogTest() { Make(); }

  // Has to be called again after each scene load, because the load replaces the scene that the
  // dialog and the canvas belong to.
  void Make() {
    engine::Scene& s = *rt.scene();
    auto guard = s.building();
    dialog_object = &Ui("MissionCompleteDialog", nullptr, false);
    dialog = &dialog_object->add_component<MissionCompleteDialog>();
    sound = &dialog_object->add_component<engine::AudioSource>();
    sound->clip = {"complete"};
    earning = &Ui("Earning", dialog_object).add_component<engine::Text>();
    time = &Ui("Time", dialog_object).add_component<engine::Text>();
    // A leftover text, so a test can tell whether the dialog really overwrites the label.
    time->text = "stale";
    notice = &Ui("NewBus", dialog_object, false);
    dialog->gameController = controller;
    dialog->audioSource = sound;
    dialog->earningText = earning;
    dialog->timeText = time;
    dialog->newBusUnlockNotification = notice;
    // Bus 1 is free, and bus k has its price at index k - 1, so bus 3 costs 3000.
    dialog->busPrice = {0, 1000, 3000, 5000, 8000, 12000};
  }

  void Show() { dialog_object->set_active(true); }
  // Clears all six buses first, so locks from an earlier case cannot carry over; 1 marks a locked
  // bus.
  void SetBuses(std::initializer_list<int> locked) {
    for (int k = 1; k <= 6; ++k) rt.prefs().set_int("KivBus" + std::to_string(k), 0);
    for (int k : locked) rt.prefs().set_int("KivBus" + std::to_string(k), 1);
  }

  engine::GameObject* dialog_object = nullptr;
  MissionCompleteDialog* dialog = nullptr;
  engine::AudioSource* sound = nullptr;
  engine::Text* earning = nullptr;
  engine::Text* time = nullptr;
  engine::GameObject* notice = nullptr;
};

TEST_F(CompleteDialogTest, FinishingTheNewestLevelUnlocksExactlyOneMore) {
  struct Case {
    std::int32_t mission, stored, expected;
  };
  // Mission 3 with 3 stored raises it to 4; replaying it with 4 stored, or mission 2 with 9
  // stored, changes nothing. Mission 15 with 15 stored stays at 15, the upper end.
  for (const Case& c : {Case{3, 3, 4}, Case{3, 4, 4}, Case{14, 14, 15}, Case{0, 0, 1},
                        Case{2, 9, 9}, Case{15, 15, 15}}) {
    SCOPED_TRACE(c.mission);
    // A fresh scene per case gives a dialog that is inactive again, so Show activates it anew.
    rt.load_scene_now("GamePlay");
    Make();
    GameManager::Instance().mission_no = c.mission;
    rt.prefs().set_int("LevelLocked", c.stored);
    Show();
    EXPECT_EQ(rt.prefs().get_int("LevelLocked"), c.expected);
  }
}

TEST_F(CompleteDialogTest, OfflineFillsTheDialogAtOnce) {
  GameManager::Instance().mission_reward = 350;
  Show();
  EXPECT_EQ(earning->text, "350");
  EXPECT_EQ(time->text, "");
  EXPECT_TRUE(rt.log().contains("mission complete--"));
  // The completion sound must have been played once, not again for a second pass.
  EXPECT_EQ(rt.scene()->service<engine::AudioService>().count("complete"), 1);
  EXPECT_FALSE(adspanel->active_self());
}

TEST_F(CompleteDialogTest, OnlineWaitsTwoSecondsBehindTheAdsPanel) {
  // Has to come before Show, because the dialog asks about the network at the moment it is
  // enabled.
  rt.application().set_network_override(engine::NetworkOverride::Online);
  GameManager::Instance().mission_reward = 120;
  rt.prefs().set_int("LevelLocked", 0);
  Show();
  EXPECT_TRUE(adspanel->active_self());
  EXPECT_EQ(earning->text, "");
  // 1.9 seconds lie just before the two-second callback and a further 0.2 just after it, so
  // unlocking must happen in between.
  RunFor(1.9);
  EXPECT_EQ(rt.prefs().get_int("LevelLocked"), 0);
  RunFor(0.2);
  EXPECT_FALSE(adspanel->active_self());
  EXPECT_EQ(earning->text, "120");
  EXPECT_EQ(rt.prefs().get_int("LevelLocked"), 1);
  // A single log entry proves that the online path did not also complete the mission at once.
  EXPECT_EQ(rt.log().count("mission complete--"), 1);
}

TEST_F(CompleteDialogTest, NewBusNoticeNeedsALockedBusCheaperThanTheBalance) {
  struct Case {
    std::initializer_list<int> locked;
    std::int32_t coins;
    bool before, after;
  };
  // In the third case 3000 is below 3001 and shows the notice, and the search must stop there, or
  // bus 4 at 5000 would hide it again. The last two cases run with both starting states to show
  // that the notice is left alone.
  const Case cases[] = {
      {{2, 3}, 2000, false, true},  // bus 2 costs 1000 < 2000
      {{2, 3}, 1000, true, false},  // equal is not enough
      {{3, 4}, 3001, false, true},  // bus 3 costs 3000
      {{}, 99999, true, true},      // nothing locked: left as it was
      {{}, 99999, false, false},
  };
  for (const Case& c : cases) {
    SetBuses(c.locked);
    rt.prefs().set_int("UserEarning", c.coins);
    // Hidden first, because setting an already active dialog active would not run OnEnable again.
    dialog_object->set_active(false);
    notice->set_active(c.before);
    Show();
    EXPECT_EQ(notice->active_self(), c.after) << c.coins;
  }
}

TEST_F(CompleteDialogTest, ShortPriceListIsSkippedNotRead) {
  // Bus 5 would need index 4, but the list has two entries, so the loop has to skip it instead of
  // reading past the end.
  dialog->busPrice = {0, 50000};
  SetBuses({2, 5});
  rt.prefs().set_int("UserEarning", 20000);
  // Starts visible, so the hiding caused by bus 2 at 50000 against 20000 coins can be observed.
  notice->set_active(true);
  Show();
  EXPECT_FALSE(notice->active_self()) << "bus 2 is known and too dear; bus 5 has no price";
}

TEST_F(CompleteDialogTest, RestartMenuAndGarageLeaveTheScene) {
  struct Case {
    std::string button;
    std::string scene;
    bool garage;
  };
  for (const Case& c : {Case{"Restart", "GamePlay", false}, Case{"Menu", "NewMenu", false},
                        Case{"Garage", "NewMenu", true}}) {
    SCOPED_TRACE(c.button);
    rt.load_scene_now("GamePlay");
    Make();
    // GameManager outlives scene loads, so the flag is cleared for each case.
    GameManager::Instance().isForGarage = false;
    controller->isMissionComplete = true;
    Show();
    dialog->Buttons(c.button);
    if (c.button == "Restart") {
      EXPECT_FALSE(controller->isMissionComplete);
    }
    EXPECT_EQ(GameManager::Instance().isForGarage, c.garage);
    // Counted after the button press: the load is only queued then and runs in the next step,
    // exactly once.
    const int loads = rt.scenes_loaded();
    rt.step(kFrame);
    EXPECT_EQ(rt.active_scene_name(), c.scene);
    EXPECT_EQ(rt.scenes_loaded(), loads + 1);
  }
}

TEST_F(CompleteDialogTest, UnknownButtonsDoNothing) {
  Show();
  // Names are case-sensitive, so "next" is not "Next", and "Resume" belongs to another dialog.
  for (const char* name : {"", "next", "Resume"}) dialog->Buttons(name);
  EXPECT_TRUE(dialog_object->active_self());
  EXPECT_FALSE(rt.scene_load_pending());
}

TEST_F(CompleteDialogTest, NextDrivesOnIntoTheFollowingLevelInPlace) {
  GameManager& game = GameManager::Instance();
  game.mission_no = 3;
  levels[3]->set_active(true);
  // Two stops left over from the finished level, which must not survive into the next one.
  engine::GameObject& stop_a = rt.scene()->create("StopA(Clone)");
  engine::GameObject& stop_b = rt.scene()->create("StopB(Clone)");
  game.bus_stops = {stop_a.ref(), stop_b.ref()};
  controller->isMissionComplete = true;
  Show();
  dialog->Buttons("Next");
  EXPECT_TRUE(game.bus_stops.empty());
  EXPECT_EQ(game.mission_no, 4);
  EXPECT_FALSE(levels[3]->active_self());
  EXPECT_TRUE(levels[4]->active_self());
  EXPECT_FALSE(controller->isMissionComplete);
  EXPECT_FALSE(dialog_object->active_self());
  // The switch happens inside the running scene: level 3 goes off, level 4 goes on and no load is
  // queued.
  EXPECT_FALSE(rt.scene_load_pending());
  EXPECT_TRUE(rt.log().contains("Now\t")) << "the clock restarts for the new level";
  // The stops leave the list immediately, but their removal from the scene is checked only after a
  // frame has passed.
  rt.step(kFrame);
  EXPECT_EQ(rt.scene()->find("StopA(Clone)", true), nullptr);
  EXPECT_EQ(rt.scene()->find("StopB(Clone)", true), nullptr);
}

TEST_F(CompleteDialogTest, NextAfterTheLastLevelGoesToTheMenu) {
  GameManager& game = GameManager::Instance();
  // The last of the fixture's 15 levels, so the next index would be 15. The mission number and the
  // active level must stay untouched until the menu loads.
  game.mission_no = 14;
  levels[14]->set_active(true);
  Show();
  dialog->Buttons("Next");
  EXPECT_EQ(game.mission_no, 14);
  EXPECT_TRUE(levels[14]->active_self());
  rt.step(kFrame);
  EXPECT_EQ(rt.active_scene_name(), "NewMenu");
}

TEST_F(CompleteDialogTest, NextWithFewerLevelObjectsThanLevelsGoesToTheMenu) {
  rt.load_scene_now("NewMenu");
  // The scene builder reads level_count while loading, so it has to be set before GamePlay is
  // loaded again.
  level_count = 2;
  rt.load_scene_now("GamePlay");
  Make();
  // Index 1 is the last of two level objects; next would be 2, outside the list, so the menu is
  // the way out.
  GameManager::Instance().mission_no = 1;
  Show();
  dialog->Buttons("Next");
  EXPECT_EQ(GameManager::Instance().mission_no, 1);
  rt.step(kFrame);
  EXPECT_EQ(rt.active_scene_name(), "NewMenu");
}

}  // namespace
}  // namespace dialog_test
