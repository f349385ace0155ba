// The mission clock, the time-out on both network paths, completion and the
// clock reset of the next level.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "game/mission/tests/gameplay_fixture.hpp"
#include "game/state/saved_progress.hpp"

namespace gameplay_test {
namespace {

// Plays levels frame by frame through the mission controller and checks what the player would see
// of them: the clock label, the dialogs, the coins in the prefs and the log. Tests put the level
// data and mission_no they need in place before they call Start, and then move game time on with
// Step, RunFor or RunUntil. A level ends either because its limit runs out or because a test calls
// the controller directly. To go on to a further level, a test sets mission_no, clears
// isMissionComplete and only then calls SetMissionState.
class Clock : public GameplayTest {
 protected:
  // Every reading of the label from now until the failed dialog shows or
  // `limit` seconds pass, with its game time since the current frame.
  struct Change {
    std::string text;
    double at;
  };
  // The first entry is the label as it stands. Another is added only when the text differs from
  // the last entry, so the many frames of one second make one reading. The limit ends the loop if
  // the failed dialog stays away.
  std::vector<Change> Readings(double limit) {
    std::vector<Change> out{{clock->text, 0.0}};
    // Kept in a member so that the test can time the failed dialog from the same frame as the
    // readings.
    first_frame = rt.time();
    while (rt.time() - first_frame < limit && !failed_dialog->active_self()) {
      Step();
      if (clock->text != out.back().text) out.push_back({clock->text, rt.time() - first_frame});
    }
    return out;
  }
  double first_frame = 0.0;
};

TEST_F(Clock, TwoThirtyRollsOverEveryFiftyNineSecondsAndTimesOutAfter148) {
  GameManager::Instance().mission_no = 1;
  Start();
  const std::vector<Change> shown = Readings(200);
  // The first stretch gives 30 readings, the next two 59 each and the time-out one more: 30 + 59 +
  // 59 + 1 = 149.
  ASSERT_EQ(shown.size(), 149u) << "02:30 .. 02:01, 01:59 .. 01:01, 00:59 .. 00:01, 00:00";
  EXPECT_EQ(shown.front().text, "02:30");
  EXPECT_EQ(shown[29].text, "02:01");
  // After 30 seconds TickClock gets s = 30 - 30 = 0 with minutes at 2, so it takes a minute off
  // and restarts the seconds at 59. The label thus skips 02:00, the later minutes last 59 seconds
  // each, and the whole limit is 30 + 59 + 59 = 148 seconds.
  EXPECT_EQ(shown[30].text, "01:59");
  EXPECT_NEAR(shown[30].at, 30.0, 0.05);
  EXPECT_EQ(shown[89].text, "00:59");
  EXPECT_NEAR(shown[89].at, 89.0, 0.05);
  EXPECT_EQ(shown[147].text, "00:01");
  EXPECT_EQ(shown.back().text, "00:00") << "the time is up, and the clock says so";
  EXPECT_NEAR(shown.back().at, 148.0, 0.05) << "with the failure, not before it";
  // Ends one short of the list, because its last entry is the 00:00 that comes with the failure.
  for (std::size_t i = 0; i + 1 < shown.size(); ++i) {
    EXPECT_NE(shown[i].text, "02:00");
    EXPECT_NE(shown[i].text, "01:00");
    EXPECT_NE(shown[i].text, "00:00");
  }
  ASSERT_TRUE(failed_dialog->active_self());
  EXPECT_NEAR(rt.time() - first_frame, 148.0, 0.05);
  EXPECT_TRUE(gc->isMissionFailed);
  EXPECT_EQ(rt.log().count("level failed"), 1);

  // A failed mission keeps its loop running: fuel still burns.
  SetSpeed(20);
  // The bus must be moving for this check: FrameBurn gives nothing at 5 units per second or below.
  const float before = gc->fuel;
  Step(3);
  EXPECT_LT(gc->fuel, before);
  EXPECT_EQ(rt.log().count("level failed"), 1);
}

// Under either intro the clock keeps the level's full limit however long the
// player reads, and runs again once the intro goes.
TEST_F(Clock, TheIntroHoldsTheClockUntilItsOk) {
  for (const int level : {0, 1}) {
    SCOPED_TRACE(level);
    GameManager::Instance().mission_no = level;
    StartUnderIntro();
    ASSERT_TRUE(gc->IntroShowing());
    const std::string limit = clock->text;
    RunFor(12.5);
    EXPECT_EQ(clock->text, limit);
    EXPECT_FALSE(gc->isMissionFailed);
    DismissIntro();
    EXPECT_FALSE(gc->IntroShowing());
    Step();
    EXPECT_EQ(clock->text, limit);
    // The clock counts whole seconds, so its label changes only when game time passes a whole
    // number. This runs just beyond the next one, for example from 12.6 to 13 plus kFrame.
    RunUntil(std::floor(rt.time()) + 1.0 + kFrame);
    EXPECT_NE(clock->text, limit) << "the clock runs once the intro has gone";
  }
}

TEST_F(Clock, FirstReadingAndPrefixes) {
  struct Case {
    int minutes;
    int seconds;
    const char* first;
  };
  // With 3:00 the seconds are already 0 at the first reading, so TickClock rolls over at once and
  // shows 02:59. The other cases put a leading zero on the seconds, on the minutes and on neither.
  for (const Case& c :
       {Case{3, 0, "02:59"}, Case{12, 5, "12:05"}, Case{0, 45, "00:45"}, Case{10, 10, "10:10"}}) {
    SCOPED_TRACE(c.first);
    level_data[1].minutes = c.minutes;
    level_data[1].seconds = c.seconds;
    GameManager::Instance().mission_no = 1;
    Start();
    EXPECT_EQ(clock->text, c.first);
  }
}

TEST_F(Clock, TenSecondWarningStartsOnceAtZeroTen) {
  level_data[1].minutes = 0;
  level_data[1].seconds = 12;
  GameManager::Instance().mission_no = 1;
  Start();
  while (clock->text != "00:10") {
    // TimeWarning needs minutes at 0 and exactly 10 seconds shown, so 00:12 and 00:11 must pass
    // without a tween.
    EXPECT_EQ(Tweens(clock), 0) << clock->text;
    Step();
  }
  EXPECT_EQ(Tweens(clock), 1);
  // Only red, green and blue are compared, since the blink moves the alpha.
  EXPECT_EQ(glm::vec3(clock->color), glm::vec3(1, 0, 0));
  // The label stays at 00:10 for a second of frames, and TimeWarning holds on each of them, so a
  // single tween shows that the warning is not restarted meanwhile.
  RunFor(4.5);
  EXPECT_EQ(Tweens(clock), 1) << "not started again on later frames";
  EXPECT_LT(clock->color.a, 1.0f) << "it blinks";

  // The next level in place has a warning of its own. (The label is put
  // back to white and steady here, so that its second warning shows.)
  gc->MissionComplete();
  engine::tweens().cancel(clock->game_object());
  clock->color = glm::vec4(1.0f);
  // What the complete dialog's next-level action does.
  handlers[2]->missionMinutes = 0;
  handlers[2]->missionSeconds = 12;
  GameManager::Instance().mission_no = 2;
  // mission_no has to be set by now: MissionHandler::Awake runs at the level's first activation
  // and reads the level number to choose the passengers' stops.
  levels[2]->set_active(true);
  gc->isMissionComplete = false;
  gc->SetMissionState();
  Step();
  while (clock->text != "00:10") {
    // Bounds the loop in game time, should the label not reach 00:10.
    ASSERT_LT(rt.time(), 100.0);
    EXPECT_EQ(Tweens(clock), 0) << clock->text;
    Step();
  }
  EXPECT_EQ(Tweens(clock), 1);
  EXPECT_EQ(glm::vec3(clock->color), glm::vec3(1, 0, 0));
}

TEST_F(Clock, OnlineTimeOutWaitsTwoSecondsBehindTheAdvertPanel) {
  with_ads = true;
  rt.application().set_network_override(engine::NetworkOverride::Online);
  level_data[1].minutes = 0;
  level_data[1].seconds = 3;
  GameManager::Instance().mission_no = 1;
  Start();
  ASSERT_NE(ads, nullptr);
  // Interstitials are told apart by address: a pointer that differs from this one means that a new
  // advert object has taken its place.
  const adservices::InterstitialAd* at_start = ads->interstitial.get();
  while (!adspanel->active_self() && rt.time() < 10) Step();
  ASSERT_TRUE(adspanel->active_self());
  const double timed_out = rt.time();
  const adservices::InterstitialAd* requested = ads->interstitial.get();
  EXPECT_NE(requested, at_start) << "the time-out asked for an interstitial";
  EXPECT_FALSE(failed_dialog->active_self());

  while (!failed_dialog->active_self() && rt.time() < 20) {
    Step();
    // Checked on each frame of the wait, so a request repeated while the time stays run out would
    // show up here.
    EXPECT_EQ(ads->interstitial.get(), requested) << "one interstitial request";
  }
  EXPECT_NEAR(rt.time() - timed_out, 2.0, 0.05);
  EXPECT_FALSE(adspanel->active_self());
  EXPECT_TRUE(gc->isMissionFailed);
  RunFor(3);
  EXPECT_EQ(rt.log().count("level failed"), 1);
}

using Outcome = GameplayTest;

// Every way of losing a level: the failed dialog says which, the clock stands
// still from then on, and the water ends the level at once, advert or not.
TEST_F(Outcome, EveryFailureSaysWhyAndStopsTheClock) {
  enum class Way { Time, Fuel, Water };
  struct Case {
    const char* what;
    Way way;
    bool online;
    const char* reason;
  };
  const Case cases[] = {{"time runs out", Way::Time, false, "Out of time"},
                        {"the tank is given up on", Way::Fuel, false, "Out of fuel"},
                        {"into the water", Way::Water, false, "Into the water"},
                        {"into the water, online", Way::Water, true, "Into the water"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetGameState();
    with_ads = c.online;
    rt.application().set_network_override(c.online ? engine::NetworkOverride::Online
                                                   : engine::NetworkOverride::Offline);
    // Only the time case gets a short limit, 0:03, which the four seconds below outlast. The
    // others get 3:00, so that the clock cannot cause their failure.
    level_data[1].minutes = c.way == Way::Time ? 0 : 3;
    level_data[1].seconds = c.way == Way::Time ? 3 : 0;
    GameManager::Instance().mission_no = 1;
    Start();
    // The log carries over from case to case, so each one counts from its own starting figure.
    const int failures = rt.log().count("level failed");
    RunFor(c.way == Way::Time ? 4.0 : 1.5);
    if (c.way == Way::Fuel) {
      // The tank must run dry in a frame first, which puts up the refill offer that is then turned
      // down.
      gc->fuel = 0;
      Step();
      gc->GiveUpOnEmptyTank();
    }
    if (c.way == Way::Water) gc->IntoTheWater();
    ASSERT_TRUE(failed_dialog->active_self());
    EXPECT_FALSE(adspanel->active_self());
    EXPECT_TRUE(gc->isMissionFailed);
    EXPECT_EQ(failed_reason->text, c.reason);
    const std::string reading = clock->text;
    // Longer than the two seconds a failure waits behind the advert panel, and long enough for a
    // running clock to change its label.
    RunFor(2.5);
    EXPECT_EQ(clock->text, reading) << "the clock stands still";
    // Into the water again after the loss: the dialog keeps the first reason.
    gc->IntoTheWater();
    EXPECT_EQ(failed_reason->text, c.reason);
    EXPECT_EQ(rt.log().count("level failed"), failures + 1);
  }
}

// Completion stops the loop, unless the mission had really failed first; a
// dry tank that halted it is no failure.
TEST_F(Outcome, CompletionPaysTheFareAndStopsTheLoop) {
  enum class Before { Nothing, RealFailure, DryTank };
  struct Case {
    const char* name;
    Before before;
    bool loop_runs_on;
  };
  // Both a real failure and a dry tank set isMissionFailed, yet only the real failure leaves the
  // loop running after completion. The dry-tank case shows that the two are told apart.
  for (const Case& c : {Case{"plain", Before::Nothing, false},
                        Case{"after a real failure", Before::RealFailure, true},
                        Case{"with a dry tank", Before::DryTank, false}}) {
    SCOPED_TRACE(c.name);
    level_data[2].fair = 120;
    GameManager::Instance().mission_no = 2;
    rt.prefs().set_int(saved_progress::kUserEarning, 500);
    // A case whose loop has stopped leaves the 1 written further down unpaid. Without this reset
    // the next case's poll would find it.
    rt.prefs().set_int(saved_progress::kRewardVideo, 0);
    Start();
    RunFor(5);
    if (c.before == Before::RealFailure) {
      // With no minutes left and s at or below 0, TickClock reports that the clock is no longer
      // running, so the next frame fails the mission.
      gc->minutes = 0;
      gc->seconds = 0;
      Step();
      ASSERT_TRUE(failed_dialog->active_self());
    } else if (c.before == Before::DryTank) {
      gc->fuel = 0;
      Step();
      ASSERT_TRUE(gc->isMissionFailed);
      gc->fuel = 50;  // the refill has not come yet; the halt still holds
    }
    const std::string left = clock->text;
    gc->MissionComplete();
    EXPECT_EQ(rt.prefs().get_int(saved_progress::kUserEarning), 620);
    EXPECT_TRUE(complete_dialog->active_self());
    EXPECT_EQ(complete_time->text, left);
    EXPECT_EQ(clock->text, left) << "the time left stays in its box";

    // Clock, fuel and reward poll stand still now, or all run on.
    SetSpeed(20);
    rt.prefs().set_int(saved_progress::kRewardVideo, 1);
    const float fuel = gc->fuel;
    RunFor(3);
    // Fuel that drops and a reward flag that goes back to 0 are the two signs that the loop still
    // runs. The clock cannot serve, as it stands still after a failure too.
    EXPECT_EQ(gc->fuel < fuel, c.loop_runs_on);
    EXPECT_EQ(rt.prefs().get_int(saved_progress::kRewardVideo), c.loop_runs_on ? 0 : 1);
    EXPECT_EQ(clock->text, left) << "frozen where the level ended";
  }
}

TEST_F(Outcome, CoinsSaturateInsteadOfWrapping) {
  level_data[2].fair = 500;
  GameManager::Instance().mission_no = 2;
  // Only 100 coins of room are left for a fare of 500, so a plain 32-bit sum would overflow by
  // 400.
  rt.prefs().set_int(saved_progress::kUserEarning, std::numeric_limits<std::int32_t>::max() - 100);
  Start();
  gc->MissionComplete();
  EXPECT_EQ(rt.prefs().get_int(saved_progress::kUserEarning),
            std::numeric_limits<std::int32_t>::max());
}

TEST_F(Outcome, TutorialCompletionPaysButShowsTheTutorialsDialog) {
  level_data[0].fair = 50;
  Start();
  Step();
  ASSERT_TRUE(GameManager::Instance().isHowToPlay) << "the tutorial started";
  gc->MissionComplete();
  EXPECT_EQ(rt.prefs().get_int(saved_progress::kUserEarning), 50);
  EXPECT_TRUE(tutorial_complete->active_self());
  EXPECT_FALSE(complete_dialog->active_self());
}

TEST_F(Outcome, NextLevelRestartsTheClockWithItsOwnLimitAndFare) {
  // The limit of 4:10 and the fare of 300 differ from what level 2 uses, so values carried over
  // from it would be noticed.
  level_data[3] = {4, 10, 300, {"StopA", "StopB"}, 2, true};
  GameManager::Instance().mission_no = 2;
  Start();
  RunFor(20);
  gc->MissionComplete();
  const std::int32_t paid = rt.prefs().get_int(saved_progress::kUserEarning);

  // What the complete dialog's next-level action does.
  GameManager::Instance().mission_no = 3;
  levels[3]->set_active(true);
  gc->isMissionComplete = false;
  // Read before SetMissionState, which logs this old text after "Then".
  const std::string left = clock->text;
  ASSERT_FALSE(left.empty()) << "the finished level's time left stays shown";
  gc->SetMissionState();
  EXPECT_TRUE(rt.log().contains("Then\t" + left));
  // Levels count from 0 and the banner from 1, so level 3 reads "Level - 4".
  EXPECT_EQ(banner->text, "Level - 4");
  // Start triggered the banner once and SetMissionState has now done so again.
  EXPECT_EQ(banner_anim->trigger_count("NextLevel"), 2);
  Step();
  EXPECT_EQ(clock->text, "04:10");
  gc->MissionComplete();
  EXPECT_EQ(rt.prefs().get_int(saved_progress::kUserEarning), paid + 300);
}

TEST_F(Outcome, PastTheLastLevelTheClockKeepsThePreviousLimit) {
  level_data[14].minutes = 1;
  level_data[14].seconds = 20;
  GameManager::Instance().mission_no = 14;
  Start();
  RunFor(10);
  gc->MissionComplete();
  GameManager::Instance().mission_no = 15;
  gc->isMissionComplete = false;
  gc->SetMissionState();
  Step();
  // Ten seconds of level 14 were used up, so 01:20 instead of about 01:10 shows that the clock did
  // restart, with the limit it already had, since level 15 brings none of its own.
  EXPECT_EQ(clock->text, "01:20");
  EXPECT_EQ(banner->text, "Level - 16");
}

}  // namespace
}  // namespace gameplay_test
