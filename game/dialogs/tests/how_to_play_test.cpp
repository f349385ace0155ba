/*
 * Checks the tutorial as the gameplay would drive it. The fixture builds the container, labels,
 * stop markers and bus, and the first stepped frame runs Start, which raises the shared
 * isHowToPlay flag. Repeated calls to Next then walk the step counter, changing labels and arrow
 * target until the last step hides the container and clears the flag. Timed hints, completion,
 * restart and the animation hooks are tested on the same setup.
 */
#include <gtest/gtest.h>

#include "engine/anim/animator.hpp"
#include "game/dialogs/how_to_play.hpp"
#include "game/dialogs/tests/dialog_fixture.hpp"

namespace dialog_test {
namespace {

class TutorialTest : public DialogTest {
 protected:
  // Builds the tutorial but steps no frame, so each test decides when Start runs.
  TutorialTest() { Make(true); }

  // The tutorial's container under the canvas, its labels, the two stop
  // markers under level 0, and a bus with its guide arrow.
  void Make(bool active) {
    engine::Scene& s = *rt.scene();
    auto guard = s.building();
    container = &Ui("HowToPlayContainer", nullptr, active);
    engine::GameObject& own = Ui("HowToPlay", container);
    own.add_component<engine::Image>();
    tutorial = &own.add_component<HowToPlay>();
    animator = &own.add_component<engine::Animator>();
    tap = &Ui("TapOnDoor", container, false);
    tap_again = &Ui("TapOnDoorAgain", container, false);
    follow = &Ui("FollowTheMap", nullptr, false);
    settings = &Ui("SettingDialog", nullptr, false);
    complete = &Ui("TutorialComplete", nullptr, false);
    first_stop = &s.create("FirstStopMarker", levels[0]);
    // The two markers lie on different axes, so the arrow's direction alone tells which one it
    // points at.
    first_stop->set_position({0, 0, 50});
    second_stop = &s.create("SecondStopMarker", levels[0]);
    second_stop->set_position({50, 0, 0});
    bus = &s.create("KivBus1(Clone)");
    arrow = &s.create("GuideArrow", bus);
    arrow->set_active(false);
    // The tutorial's own bus and arrow references stay unset here; EnableArrow has to find them
    // through the controller.
    controller->bus = bus;

    tutorial->gameController = controller;
    tutorial->tapOnDoorLable = tap;
    tutorial->tapOnDoorAgainLable = tap_again;
    tutorial->followtheMapLable = follow;
    tutorial->settingDialog = settings;
    tutorial->anim = animator;
    tutorial->tutorialCompleteDialog = complete;
  }

  engine::GameObject* container = nullptr;
  HowToPlay* tutorial = nullptr;
  engine::Animator* animator = nullptr;
  engine::GameObject* tap = nullptr;
  engine::GameObject* tap_again = nullptr;
  engine::GameObject* follow = nullptr;
  engine::GameObject* settings = nullptr;
  engine::GameObject* complete = nullptr;
  engine::GameObject* first_stop = nullptr;
  engine::GameObject* second_stop = nullptr;
  engine::GameObject* bus = nullptr;
  engine::GameObject* arrow = nullptr;
};

TEST_F(TutorialTest, StartingTheTutorialSetsTheFlagAndLeavingTheSceneClearsIt) {
  rt.step(kFrame);
  EXPECT_TRUE(GameManager::Instance().isHowToPlay);
  // load_scene only queues the change; the next step carries it out and destroys the tutorial.
  rt.load_scene("NewMenu");
  rt.step(kFrame);
  EXPECT_FALSE(GameManager::Instance().isHowToPlay);
}

TEST_F(TutorialTest, OnOtherLevelsTheInactiveTutorialNeverStarts) {
  // Reloading drops the active tutorial made by the constructor before it ever had a frame, so
  // only the inactive one is left to be stepped.
  rt.load_scene_now("GamePlay");
  Make(false);
  rt.step(kFrame);
  EXPECT_FALSE(GameManager::Instance().isHowToPlay);
}

TEST_F(TutorialTest, StepCounterShowsAndHidesTheHints) {
  rt.step(kFrame);
  // Without this the arrow would stay hidden and the target unset, and the table's arrow and
  // target checks would fail.
  tutorial->EnableArrow();
  struct Step {
    bool tap, tap_again;
    engine::GameObject* target;
  };
  // Row c is the state after the call that finds count at c. The same four-step pattern runs once
  // per stop, and the target changes at row 3, when the first stop is done.
  const Step steps[] = {
      {true, false, first_stop},    // 0 parked at the first stop
      {false, false, first_stop},   // 1 door open
      {false, true, first_stop},    // 2 boarding over
      {false, false, second_stop},  // 3 door closed: on to the second stop
      {true, false, second_stop},   // 4
      {false, false, second_stop},  // 5
      {false, true, second_stop},   // 6
      {false, false, second_stop},  // 7 the end
  };
  for (int c = 0; c < 8; ++c) {
    SCOPED_TRACE(c);
    tutorial->Next();
    EXPECT_EQ(tutorial->count, c + 1);
    EXPECT_EQ(tap->active_self(), steps[c].tap);
    EXPECT_EQ(tap_again->active_self(), steps[c].tap_again);
    EXPECT_EQ(tutorial->target.get(), steps[c].target);
    // The container, flag and arrow hold through c = 6 and all go off together on the eighth call.
    EXPECT_EQ(container->active_self(), c < 7);
    EXPECT_EQ(GameManager::Instance().isHowToPlay, c < 7);
    EXPECT_EQ(arrow->active_self(), c < 7);
  }
  // Extra calls after the end still raise the counter, from 8 to 10, but must not bring any hint
  // back.
  tutorial->Next();
  tutorial->Next();
  EXPECT_EQ(tutorial->count, 10);
  EXPECT_FALSE(tap->active_self());
  EXPECT_FALSE(container->active_self());
}

TEST_F(TutorialTest, FollowTheMapHintShowsHalfASecondAfterTheDoorClosesForTwoSeconds) {
  rt.step(kFrame);
  // The fourth call, the one that finds count at 3, starts the hint's delay.
  for (int i = 0; i < 4; ++i) tutorial->Next();
  // The checks fall at 0.45, 0.55, 2.45 and 2.6 seconds, just either side of the hint's start at
  // 0.5 and its end at 2.5.
  RunFor(0.45);
  EXPECT_FALSE(follow->active_self());
  RunFor(0.1);
  EXPECT_TRUE(follow->active_self());
  RunFor(1.9);
  EXPECT_TRUE(follow->active_self());
  RunFor(0.15);
  EXPECT_FALSE(follow->active_self());
}

TEST_F(TutorialTest, ArrowPointsAtTheNextStop) {
  rt.step(kFrame);
  tutorial->EnableArrow();
  EXPECT_TRUE(arrow->active_self());
  EXPECT_EQ(tutorial->guideArrow.get(), arrow);
  EXPECT_EQ(tutorial->bus.get(), bus);
  EXPECT_TRUE(tutorial->followArrow);
  EXPECT_TRUE(rt.log().contains("FirstStopMarker"));
  // The tutorial's image must stop catching touches once play begins, or it would block the
  // controls beneath it.
  EXPECT_FALSE(tutorial->game_object().get_component<engine::Image>()->raycast_target);
  // The arrow is turned in Update, so a frame has to pass before its direction is read. From the
  // origin, a stop at (0, 0, 50) gives forward z = 1.
  rt.step(kFrame);
  EXPECT_NEAR(arrow->forward().z, 1.0f, 1e-4);
  // Four calls move the target to the second stop at (50, 0, 0), which turns the arrow to x = 1.
  for (int i = 0; i < 4; ++i) tutorial->Next();
  rt.step(kFrame);
  EXPECT_NEAR(arrow->forward().x, 1.0f, 1e-4);
}

TEST_F(TutorialTest, MissingBusArrowOrMarkersAreHarmless) {
  rt.step(kFrame);
  controller->bus = nullptr;
  // Both markers and the controller's bus are gone before EnableArrow looks for them. The eight
  // calls below must still reach the end and clear the flag.
  engine::destroy(*first_stop);
  engine::destroy(*second_stop);
  rt.step(kFrame);
  tutorial->EnableArrow();
  for (int i = 0; i < 8; ++i) tutorial->Next();
  rt.step(kFrame);
  EXPECT_EQ(tutorial->guideArrow.get(), nullptr);
  EXPECT_FALSE(GameManager::Instance().isHowToPlay);
}

TEST_F(TutorialTest, CompletionUnlocksTheNextLevelOnlyFromTheNewest) {
  struct Case {
    std::int32_t stored, expected;
  };
  // The mission is level 0 here: a stored 0 rises to 1, while a stored 3 means later levels are
  // already open and must not be lowered.
  for (const Case& c : {Case{0, 1}, Case{3, 3}}) {
    SCOPED_TRACE(c.stored);
    // Hidden again so that each case proves TutorialComplete shows the dialog itself.
    complete->set_active(false);
    rt.prefs().set_int("LevelLocked", c.stored);
    tutorial->TutorialComplete();
    EXPECT_EQ(rt.prefs().get_int("LevelLocked"), c.expected);
    EXPECT_TRUE(complete->active_self());
  }
}

TEST_F(TutorialTest, RestartAlwaysReturnsToTheFirstLevel) {
  GameManager& game = GameManager::Instance();
  // A later mission and a leftover stop, so that the reset to 0 and the emptied list are both
  // visible.
  game.mission_no = 6;
  engine::GameObject& stop = rt.scene()->create("StopA(Clone)");
  game.bus_stops = {stop.ref()};
  // Counted before Restart; the queued load runs in the step below and must add exactly one.
  const int loads = rt.scenes_loaded();
  tutorial->Restart();
  EXPECT_EQ(game.mission_no, 0);
  EXPECT_TRUE(game.bus_stops.empty());
  rt.step(kFrame);
  EXPECT_EQ(rt.scenes_loaded(), loads + 1);
  EXPECT_EQ(rt.active_scene_name(), "GamePlay");
}

TEST_F(TutorialTest, AnimationHooks) {
  // No frame has been stepped, so these hooks have to work before Start, and the trigger is read
  // before the animator could consume it.
  tutorial->EnableSettingDialog();
  EXPECT_TRUE(settings->active_self());
  tutorial->PlayNextAnimation();
  EXPECT_TRUE(animator->is_trigger_set("SecondPart"));
  tutorial->PauseAnimation();
  EXPECT_FALSE(animator->enabled());
  tutorial->PlayAnimation();
  EXPECT_TRUE(animator->enabled());
}

}  // namespace
}  // namespace dialog_test
