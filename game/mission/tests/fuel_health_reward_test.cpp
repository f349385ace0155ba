// The fuel tank, the bus health and the poll that pays rewarded videos.

#include <string>

#include "engine/tween/tween.hpp"
#include "game/dialogs/pause_dialog.hpp"
#include "game/mission/tests/gameplay_fixture.hpp"
#include "game/state/saved_progress.hpp"

namespace gameplay_test {
namespace {

// Checks the fuel tank, the bus's health and the payment of rewarded videos by setting the
// controller's public fields, running a few frames and reading the bars, sounds, dialogs and
// prefs. The Fuel tests share a level that is already started, while the other groups call Start
// themselves, some after switching adverts on. A dry tank sets isMissionFailed just as a lost
// level does, so the failed dialog or the "level failed" log line is what tells the two apart.
// Refills come either through FillTank, which adds an amount, or through Method, which takes the
// outcome of a video.
class Fuel : public GameplayTest {
 protected:
  // The limit of thirty minutes keeps a time-out from breaking into the long runs below. It has to
  // be written before Start, which sets the clock up from it.
  void SetUp() override {
    GameManager::Instance().mission_no = 2;
    level_data[2].minutes = 30;
    Start();
  }
  bool BarIsRed() const { return glm::vec3(fuel_bar->color) == glm::vec3(1, 0, 0); }
};

TEST_F(Fuel, BurnGrowsWithSpeedAboveFiveUnitsPerSecond) {
  struct Case {
    float speed;
    float per_frame;
  };
  // Burn per frame is speed / 1000 times the rate, and these figures fit a rate of 2: 20 / 1000 *
  // 2 = 0.04. At speed 5 the quotient is 0.005, which FrameBurn still counts as creeping, so
  // nothing burns.
  for (const Case& c : {Case{0, 0}, Case{4, 0}, Case{5, 0}, Case{10, 0.02f}, Case{20, 0.04f}}) {
    SCOPED_TRACE(c.speed);
    gc->fuel = 80;
    SetSpeed(c.speed);
    Step(10);
    // The tolerance takes up the rounding of ten float subtractions.
    EXPECT_NEAR(gc->fuel, 80 - 10 * c.per_frame, 2e-3f);
    // The bar follows the tank on frames that burn.
    if (c.per_frame > 0) {
      EXPECT_NEAR(fuel_bar->fill_amount(), gc->fuel / 100, 1e-5f);
    }
  }
}

// The pause slows the world ten-thousandfold, so the bus barely moves and
// its body keeps the velocity it had; parked in a bay it is held in place.
TEST_F(Fuel, NothingBurnsWhilePausedOrHeldInABay) {
  engine::GameObject& pause = Object(*rt.scene(), "PauseDialog");
  pause.add_component<PauseDialog>();
  struct Case {
    const char* name;
    bool paused;
    bool parked;
    bool burns;
  };
  for (const Case& c : {Case{"driving", false, false, true}, Case{"paused", true, false, false},
                        Case{"parked", false, true, false}}) {
    SCOPED_TRACE(c.name);
    gc->fuel = 75;
    SetSpeed(20);
    Step();
    ASSERT_LT(gc->fuel, 75.0f);
    // The frame above proved that the bus burns fuel at this speed. The tank is put back so that
    // the comparison below covers only the time under pause or in the bay.
    gc->fuel = 75;
    if (c.paused) pause.set_active(true);
    if (c.parked) gc->rigid->freeze_all();
    // Twenty seconds of the player's time.
    Step(20 * 64);
    // Driving burns about 1280 * 0.04 = 51 units here, which leaves some 24, so the tank does not
    // run dry and bring in the empty-tank action.
    EXPECT_EQ(gc->fuel < 75.0f, c.burns) << gc->fuel;
    // Resuming and freeing the body undo this case's hold, or the next case could not burn fuel in
    // its first frame.
    if (c.paused) pause.get_component<PauseDialog>()->Buttons("Resume");
    gc->rigid->clear_constraints();
  }
}

TEST_F(Fuel, LowFuelWarnsOnceUntilARefillRearmsIt) {
  // One frame at speed 20 burns 0.04, which takes the tank from 30.02 to 29.98, just under the
  // warning level.
  gc->fuel = 30.02f;
  SetSpeed(20);
  Step();
  EXPECT_LT(gc->fuel, 30);
  // Both flags are true while the warning is armed and go false once it has fired.
  EXPECT_FALSE(gc->is_allow);
  EXPECT_FALSE(gc->isBlinkFuel);
  EXPECT_TRUE(BarIsRed());
  EXPECT_EQ(Tweens(fuel_bar), 1);
  EXPECT_TRUE(fuel_audio->loop);
  EXPECT_EQ(fuel_audio->clip.name, "fuel_warning");
  EXPECT_EQ(fuel_audio->play_count(), 1);

  Step(30);
  EXPECT_EQ(fuel_audio->play_count(), 1);
  EXPECT_EQ(Tweens(fuel_bar), 1);

  // A refill that leaves the tank low re-arms the warning, which fires again.
  SetSpeed(0);
  // Adds nothing, so the tank stays at about 29.98. It is low but not empty, so the call re-arms
  // the warning instead of failing the mission.
  gc->FillTank(0);
  EXPECT_TRUE(gc->is_allow);
  EXPECT_TRUE(gc->isBlinkFuel);
  EXPECT_EQ(fuel_bar->color, kFuelBarColour);
  EXPECT_EQ(Tweens(fuel_bar), 0);
  Step();
  EXPECT_EQ(fuel_audio->play_count(), 2);
  EXPECT_TRUE(BarIsRed());
}

// The bar is red below 30 units and its own colour from 30 up, after either
// kind of refill as before the first warning.
TEST_F(Fuel, TheBarIsRedBelowThirtyAndItsOwnColourOtherwise) {
  enum class Refill { None, Station, Video };
  struct Case {
    const char* name;
    Refill refill;
    float fuel;
    bool red;
  };
  for (const Case& c : {Case{"exactly 30", Refill::None, 30.0f, false},
                        Case{"just below", Refill::None, 29.99f, true},
                        Case{"station to 30", Refill::Station, 30.0f, false},
                        Case{"station to 29", Refill::Station, 29.0f, true},
                        Case{"video", Refill::Video, 100.0f, false}}) {
    SCOPED_TRACE(c.name);
    // A low tank first, so the warning has turned the bar red.
    gc->FillTank(20.0f - gc->fuel);
    Step();
    ASSERT_TRUE(BarIsRed());
    switch (c.refill) {
      case Refill::None:
        // This call clears the red bar and re-arms the warning. The level is then written
        // directly, so the next frame alone decides on the colour.
        gc->FillTank(0);
        gc->fuel = c.fuel;
        break;
      case Refill::Station:
        // FillTank adds to the tank, so it is given the difference: from 20, a target of 30 needs
        // 10.
        gc->FillTank(c.fuel - gc->fuel);
        break;
      case Refill::Video:
        gc->Method(true);
        break;
    }
    Step();
    EXPECT_FLOAT_EQ(gc->fuel, c.fuel);
    // LowFuel compares with a strict less-than, so exactly 30 is not low while 29.99 is. The bus
    // stands still throughout, so no burn shifts these values.
    EXPECT_EQ(BarIsRed(), c.red);
    EXPECT_EQ(gc->is_allow, !c.red) << "the warning fired, or is still armed";
    if (!c.red) {
      EXPECT_EQ(fuel_bar->color, kFuelBarColour);
      EXPECT_EQ(Tweens(fuel_bar), 0);
    }
  }
}

TEST_F(Fuel, AStationFillHasNoUpperLimit) {
  gc->fuel = 40;
  gc->FillTank(100);
  EXPECT_FLOAT_EQ(gc->fuel, 140);
  // The tank holds 1.4 times its full measure, but the bar stops at 1.
  EXPECT_FLOAT_EQ(fuel_bar->fill_amount(), 1);
  SetSpeed(20);
  Step(100);
  // A hundred frames burn about 4 units. At 136 the tank is still over full, and the bar must not
  // move yet.
  EXPECT_FLOAT_EQ(fuel_bar->fill_amount(), 1) << gc->fuel;
}

TEST_F(Fuel, ADryTankOffersARefillAndHaltsTheMission) {
  // Set so that the test can see the empty-tank action clear it.
  GameManager::Instance().fromFuelStation = true;
  // Less than one frame's burn of 0.04, so the first step takes the tank below zero.
  gc->fuel = 0.01f;
  SetSpeed(20);
  Step(2);
  EXPECT_LE(gc->fuel, 0);
  EXPECT_FALSE(GameManager::Instance().fromFuelStation);
  // The flag reads the other way round from its name: true means that the empty-tank action is
  // armed, false that it has run.
  EXPECT_FALSE(gc->isFuelEmpty);
  EXPECT_FALSE(fuel_audio->loop);
  EXPECT_EQ(fuel_audio->clip.name, "fuel_end");
  EXPECT_TRUE(refill_dialog->active_self());
  EXPECT_TRUE(gc->isMissionFailed);
  EXPECT_FALSE(failed_dialog->active_self());
  Step(5);
  EXPECT_EQ(rt.scene()->service<engine::AudioService>().count("fuel_end"), 1)
      << "the empty-tank action runs once";
}

TEST_F(Fuel, RewardedRefillFillsTheTankWhateverItHeld) {
  // Below empty, partly full and over full: the reward sets the tank to 100 and does not add to
  // what is there.
  for (float held : {-0.5f, 12.0f, 140.0f}) {
    SCOPED_TRACE(held);
    gc->fuel = held;
    refill_dialog->set_active(true);
    gc->Method(true);
    EXPECT_FLOAT_EQ(gc->fuel, 100);
    EXPECT_FLOAT_EQ(fuel_bar->fill_amount(), 1);
    EXPECT_TRUE(gc->is_allow);
    EXPECT_TRUE(gc->isFuelEmpty);
    EXPECT_FALSE(refill_dialog->active_self());
  }
  gc->fuel = 3;
  refill_dialog->set_active(true);
  // A video that earned nothing closes the offer and leaves the fuel alone.
  gc->Method(false);
  EXPECT_FLOAT_EQ(gc->fuel, 3);
  EXPECT_FALSE(refill_dialog->active_self());
}

// A refill after the tank ran dry lifts the halt the empty tank put on the
// mission: the clock can time out again and a completion stops the loop.
// Each refill also re-arms the empty-tank action: running dry again offers
// the refill again.
TEST_F(Fuel, ARefillLiftsTheEmptyTankHalt) {
  // Counts the dry runs so far, as the scene's tally of "fuel_end" sounds goes on growing through
  // both rounds.
  int dry = 0;
  for (bool by_reward : {true, false}) {
    SCOPED_TRACE(by_reward);
    gc->fuel = 0;
    Step();
    ++dry;
    ASSERT_TRUE(gc->isMissionFailed);
    EXPECT_TRUE(refill_dialog->active_self());
    EXPECT_EQ(rt.scene()->service<engine::AudioService>().count("fuel_end"), dry);
    if (by_reward) {
      gc->Method(true);
    } else {
      gc->FillTank(25);
    }
    EXPECT_FALSE(gc->isMissionFailed);
    EXPECT_TRUE(gc->isFuelEmpty);
    EXPECT_FALSE(refill_dialog->active_self());
  }
  // Completed with fuel: the loop stops.
  gc->MissionComplete();
  const std::string reading = clock->text;
  RunFor(2);
  EXPECT_EQ(clock->text, reading);
}

TEST_F(Fuel, ARefillDoesNotUndoARealFailure) {
  gc->minutes = 0;
  gc->seconds = 0;
  Step();
  ASSERT_TRUE(failed_dialog->active_self());
  gc->fuel = 0;
  // Arms the empty-tank action again, so that the step below can run it on a level that is already
  // lost. The refill must then leave isMissionFailed set.
  gc->isFuelEmpty = true;
  Step();
  gc->Method(true);
  EXPECT_TRUE(gc->isMissionFailed);
  EXPECT_EQ(rt.log().count("level failed"), 1);
}

TEST_F(Fuel, WhileTheTankIsDryTheClockCannotTimeOut) {
  gc->fuel = 0;
  gc->minutes = 0;
  gc->seconds = 2;
  gc->pick_current_time = true;
  // Twice the two seconds left, so only the dry tank's halt can be holding the failure back. Once
  // the refill lifts that halt, a single frame is enough to fail the level.
  RunFor(4);
  EXPECT_FALSE(failed_dialog->active_self());
  gc->Method(true);
  Step();
  EXPECT_TRUE(failed_dialog->active_self()) << "time had run out";
}

TEST_F(Fuel, LeavingTheStationDryFailsTheMissionOffline) {
  gc->fuel = 0;
  // An empty tank plus nothing is still empty, so the call itself fails the mission, with no frame
  // in between.
  gc->FillTank(0);
  EXPECT_TRUE(gc->isMissionFailed);
  EXPECT_TRUE(failed_dialog->active_self());
  EXPECT_EQ(rt.log().count("level failed"), 1);
}

// Does not build on Fuel, whose SetUp calls Start before a test body could switch adverts on.
class OnlineFuel : public GameplayTest {};

// Leaving the station dry, or giving up on the dry tank's offer: both fail
// the level the way the station always did.
TEST_F(OnlineFuel, ADryTankFailsTheMissionBehindTheAdvertPanel) {
  for (bool give_up : {false, true}) {
    SCOPED_TRACE(give_up ? "gave up" : "left the station");
    with_ads = true;
    rt.application().set_network_override(engine::NetworkOverride::Online);
    GameManager::Instance().mission_no = 2;
    Start();
    const adservices::InterstitialAd* before = ads->interstitial.get();
    gc->fuel = -0.2f;
    Step();
    ASSERT_TRUE(refill_dialog->active_self());
    if (give_up) {
      gc->GiveUpOnEmptyTank();
      gc->GiveUpOnEmptyTank();  // a second tap changes nothing
      EXPECT_FALSE(refill_dialog->active_self());
    } else {
      gc->FillTank(0);
    }
    EXPECT_TRUE(adspanel->active_self());
    EXPECT_NE(ads->interstitial.get(), before);
    EXPECT_FALSE(failed_dialog->active_self());
    // 1.9 and then 0.2 seconds fall on either side of the two-second wait behind the advert panel.
    RunFor(1.9);
    EXPECT_FALSE(failed_dialog->active_self());
    RunFor(0.2);
    EXPECT_TRUE(failed_dialog->active_self());
    EXPECT_FALSE(adspanel->active_self());
    EXPECT_EQ(rt.log().count("level failed"), 1);
    // Emptied so that the second round can again expect exactly one failure.
    rt.log().clear();
  }
}

using Health = GameplayTest;

TEST_F(Health, HitsBlinkTheBarAtFortyPercentAndOfferARepairAtZero) {
  GameManager::Instance().mission_no = 2;
  Start();
  for (int hit = 1; hit <= 6; ++hit) {
    gc->ReduceBusHealth(10);
    // Six hits of 10 bring the health from 100 to 40, a share of 0.4. The blink starts at or below
    // that share, so it is the sixth hit that sets it off.
    EXPECT_EQ(Tweens(health_bar), hit == 6 ? 1 : 0) << hit;
  }
  EXPECT_FLOAT_EQ(gc->health, 40);
  EXPECT_EQ(rt.log().count("Reduction"), 6);
  EXPECT_FALSE(repair_dialog->active_self());

  gc->ReduceBusHealth(25);
  EXPECT_FLOAT_EQ(gc->health, 15);
  EXPECT_EQ(Tweens(health_bar), 1) << "one blink at a time";
  gc->ReduceBusHealth(20);
  // Health itself may go below zero, 15 - 20 = -5, while HealthFill clamps the bar's share to 0.
  EXPECT_FLOAT_EQ(gc->health, -5);
  EXPECT_FLOAT_EQ(health_bar->fill_amount(), 0);
  EXPECT_TRUE(repair_dialog->active_self());

  repair_dialog->set_active(false);
  gc->ReduceBusHealth(10);
  EXPECT_TRUE(repair_dialog->active_self()) << "every further hit offers it again";
}

TEST_F(Health, RepairRestoresAFullSteadyBar) {
  GameManager::Instance().mission_no = 2;
  Start();
  gc->ReduceBusHealth(105);
  // Gives the blink time to move the alpha off 1, so that the check after the repair means
  // something.
  RunFor(0.2);
  ASSERT_LT(health_bar->color.a, 1.0f);
  gc->RepairBusSuccess(false);
  EXPECT_FALSE(repair_dialog->active_self());
  EXPECT_FLOAT_EQ(gc->health, -5);

  repair_dialog->set_active(true);
  gc->RepairBusSuccess(true);
  EXPECT_FLOAT_EQ(gc->health, 100);
  EXPECT_FLOAT_EQ(health_bar->fill_amount(), 1);
  EXPECT_EQ(Tweens(health_bar), 0);
  EXPECT_FLOAT_EQ(health_bar->color.a, 1);
  EXPECT_FALSE(repair_dialog->active_self());
}

using Rewards = GameplayTest;

TEST_F(Rewards, PollPaysTheArmedPurposesOfAWatchedVideo) {
  struct Case {
    int video, fill, repair;
    int video_after, fill_after, repair_after;
    bool refuelled, repaired;
  };
  // Only a video value of 1 pays, and it pays the armed purposes and disarms them. A 2, as an
  // unavailable video leaves it, is reset to 0 with both purposes still armed, and a 0 changes
  // nothing.
  const Case cases[] = {
      {1, 1, 1, 0, 0, 0, true, true},   {1, 1, 0, 0, 0, 0, true, false},
      {1, 0, 1, 0, 0, 0, false, true},  {1, 0, 0, 0, 0, 0, false, false},
      {2, 1, 1, 0, 1, 1, false, false}, {0, 1, 1, 0, 1, 1, false, false},
  };
  GameManager::Instance().mission_no = 2;
  Start();
  engine::PrefsStore& prefs = rt.prefs();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.video) + std::to_string(c.fill) + std::to_string(c.repair));
    gc->fuel = 10;
    gc->health = 10;
    prefs.set_int(saved_progress::kRewardVideo, c.video);
    prefs.set_int(saved_progress::kFillFuel, c.fill);
    prefs.set_int(saved_progress::kRepairBus, c.repair);
    Step();
    EXPECT_EQ(prefs.get_int(saved_progress::kRewardVideo), c.video_after);
    EXPECT_EQ(prefs.get_int(saved_progress::kFillFuel), c.fill_after);
    EXPECT_EQ(prefs.get_int(saved_progress::kRepairBus), c.repair_after);
    // An exact comparison works because the bus stands still, so nothing burns after the refill.
    EXPECT_EQ(gc->fuel == 100, c.refuelled);
    EXPECT_EQ(gc->health == 100, c.repaired);
  }
}

// The offers arm their purpose and ask for the video; with no video to
// show, the purpose stays armed for the next one.
TEST_F(Rewards, AnUnavailableVideoLeavesTheOfferArmed) {
  with_ads = true;
  adservices::Settings settings = adservices::Settings::defaults();
  settings.outcome = adservices::Outcome::NotReady;
  adservices::configure(settings);
  GameManager::Instance().mission_no = 2;
  Start();
  gc->fuel = 0;
  gc->health = 0;
  gc->WatchAdToRefillFuelTank();
  gc->RepairBus();
  EXPECT_EQ(rt.prefs().get_int(saved_progress::kFillFuel), 1);
  EXPECT_EQ(rt.prefs().get_int(saved_progress::kRepairBus), 1);
  // Both offers have asked for a video by now, and the value 2 records that none was shown.
  EXPECT_EQ(rt.prefs().get_int(saved_progress::kRewardVideo), 2);
  Step();
  EXPECT_EQ(rt.prefs().get_int(saved_progress::kRewardVideo), 0);
  EXPECT_EQ(rt.prefs().get_int(saved_progress::kFillFuel), 1);

  // Stands for a later video that was watched. Both purposes are still armed, so this one video
  // pays for the fuel and the repair together.
  rt.prefs().set_int(saved_progress::kRewardVideo, 1);
  Step();
  EXPECT_FLOAT_EQ(gc->fuel, 100);
  EXPECT_FLOAT_EQ(gc->health, 100);
}

}  // namespace
}  // namespace gameplay_test
