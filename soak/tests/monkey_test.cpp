// A short soak of the real game, and the invariant checks on states made by
// hand, so that a check that could never fire would show.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <iostream>
#include <sstream>

#include "game/bus/bus_controller.hpp"
#include "game/bus/bus_passanger.hpp"
#include "game/content/loader.hpp"
#include "game/mission/game_controller.hpp"
#include "game/scenes/autoplay.hpp"
#include "game/scenes/game_scenes.hpp"
#include "game/scenes/session.hpp"
#include "game/scenes/ui_kit.hpp"
#include "game/state/game_manager.hpp"
#include "game/state/saved_progress.hpp"
#include "soak/monkey.hpp"
#include "soak/ride_along.hpp"

namespace {

std::unique_ptr<scenes::Session> open_session(std::uint64_t seed) {
  // Navigation tiles go to a cache of the tests' own, not the player's.
  const auto cache = std::filesystem::temp_directory_path() / "kerbside_soak_navcache";
  setenv("KERBSIDE_NAV_CACHE", cache.c_str(), 1);
  scenes::SessionOptions o;
  o.content_dir = content::default_content_dir();
  o.seed = seed;
  o.echo_log = false;
  o.network = scenes::NetworkMode::Offline;
  std::string error;
  auto s = scenes::Session::open(o, &error);
  EXPECT_TRUE(s) << error;
  return s;
}

TEST(MonkeySoak, RandomPlayKeepsEveryInvariant) {
  long loads = 0, in_play = 0;
  for (unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    auto session = open_session(seed);
    ASSERT_TRUE(session);
    session->start();
    std::ostringstream report;
    soak::MonkeyCounts counts;
    EXPECT_EQ(soak::run_monkey(session->runtime(), 6000, seed, report, counts), 0) << report.str();
    EXPECT_EQ(counts.frames, 6000);
    EXPECT_GT(counts.buttons_tapped, 3) << report.str();
    loads += counts.scenes_loaded;
    in_play += counts.gameplay_frames;
  }
  // The monkey must really get about, into the gameplay scene too.
  EXPECT_GT(loads, 0);
  EXPECT_GT(in_play, 0);
}

// The driver plays while the monkey taps now and then: stop visits, boarding
// and level ends with taps landing in the middle of them.
TEST(MonkeySoak, RideAlongKeepsEveryInvariant) {
  int completed = 0;
  for (unsigned seed : {1u, 2u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    auto session = open_session(seed);
    ASSERT_TRUE(session);
    session->start();
    std::ostringstream report;
    soak::RideAlongCounts counts;
    EXPECT_EQ(soak::run_ride_along(*session, {0, 1, 2, 3}, 40000, seed, report, counts), 0)
        << report.str();
    EXPECT_GT(counts.monkey.taps, 0) << report.str();
    EXPECT_EQ(counts.levels_completed, 4) << report.str();
    // The game may see a level completed once more: when another hand took
    // the bus home between the completion and its dialog (before the store
    // had the level as won), the driver plays it again.
    EXPECT_GE(counts.monkey.levels_completed, 4) << report.str();
    EXPECT_LE(counts.monkey.levels_completed, 4 + counts.levels_left) << report.str();
    completed += counts.levels_completed;
    std::cout << report.str();
  }
  EXPECT_EQ(completed, 8);
}

// A ride-along that runs short of its levels is a failed soak, saying where
// it stopped and why; it used to end "every invariant held" with exit 0.
TEST(MonkeySoak, RideAlongShortOfItsLevelsFails) {
  auto session = open_session(1);
  ASSERT_TRUE(session);
  session->start();
  std::ostringstream report;
  soak::RideAlongCounts counts;
  EXPECT_EQ(soak::run_ride_along(*session, {0, 1}, 2000, 1, report, counts), 1);
  EXPECT_NE(report.str().find("FAILED, stopped at level 1"), std::string::npos) << report.str();
  EXPECT_NE(report.str().find("out of frames after 2000"), std::string::npos) << report.str();
}

// Another hand's taps in the middle of a level do not end the driver's run:
// a pause is resumed, a level left for the menu or restarted is played again.
TEST(MonkeySoak, TheDriverFindsItsWayBackFromTapsThatLeaveALevel) {
  for (const std::vector<std::string>& taps :
       {std::vector<std::string>{"Pause"}, std::vector<std::string>{"Pause", "Home"},
        std::vector<std::string>{"Pause", "Restart"}}) {
    SCOPED_TRACE(taps.back());
    auto session = open_session(3);
    ASSERT_TRUE(session);
    session->start();
    engine::Runtime& rt = session->runtime();
    scenes::AutoplayOptions o;
    o.levels = {0, 1};
    scenes::Autoplay driver(*session, o);
    long frames = 0, since_start = -1;
    std::size_t next_tap = 0;
    while (driver.step() && frames < 60000) {
      ++frames;
      // Thirty seconds into level 2, the taps, in one frame as a quick hand.
      if (rt.active_scene_name() == scenes::kGameplayScene &&
          GameManager::Instance().mission_no == 1 && since_start < 0)
        since_start = frames;
      if (since_start >= 0 && frames == since_start + 1800)
        for (; next_tap < taps.size(); ++next_tap) rt.input().tap(taps[next_tap]);
    }
    EXPECT_EQ(next_tap, taps.size());
    EXPECT_TRUE(driver.result().all_completed(2)) << driver.result().failure;
    EXPECT_EQ(driver.result().levels_left, taps.size() > 1 ? 1 : 0);
  }
}

// Liveness, on traps made by hand in a running game: the bus cannot be
// driven and nothing a player can see leads on.
TEST(MonkeyInvariants, LivenessCatchesATrappedPlayer) {
  struct Case {
    const char* what;
    std::function<void(engine::Runtime&)> trap;
    const char* says;
  } cases[] = {
      {"a dry tank and controls that lead nowhere",
       [](engine::Runtime& rt) {
         rt.scene()->find_component<GameController>(true)->fuel = 0.0f;
         for (engine::Button* b : rt.scene()->find_components<engine::Button>(true))
           b->on_click = [] {};
       },
       "could not be driven"},
      {"a pause under a blackout drawn over everything",
       [](engine::Runtime& rt) {
         rt.input().tap("Pause");
         rt.step(1.0 / 60.0);
         auto& top = scenes::ui::canvas(*rt.scene(), "HandMadeBlackout", 1000);
         // Lets taps through, as a blackout may: still nothing can be seen.
         scenes::ui::image(scenes::ui::full(*rt.scene(), top, "Black"), scenes::ui::kBlack)
             .raycast_target = false;
       },
       "the game is paused, time scale 0.0001 and visible controls: none"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto session = open_session(4);
    ASSERT_TRUE(session);
    engine::Runtime& rt = session->runtime();
    rt.load_scene_now(scenes::kGameplayScene);
    for (int i = 0; i < 30; ++i) rt.step(1.0 / 60.0);
    soak::Liveness liveness;
    ASSERT_EQ(liveness.check(rt), "");
    c.trap(rt);
    soak::MonkeyCounts counts;
    soak::MonkeyHand::Habits habits;
    habits.scene_jump = 0.0;  // a player has no such way out
    // Nor a reason to press a key while nothing can be seen (the back key
    // would close the pause under the blackout).
    habits.back = 0.0;
    soak::MonkeyHand monkey(rt, 4, habits, counts);
    std::string trapped;
    long frames = 0;
    while (trapped.empty() && frames < long((soak::kTrapSeconds + 5.0) * 60.0)) {
      monkey.act();
      rt.step(1.0 / 60.0);
      ++frames;
      trapped = liveness.check(rt);
    }
    EXPECT_NE(trapped, "") << "not caught in " << frames << " frames";
    EXPECT_GT(frames, long((soak::kTrapSeconds - 1.0) * 60.0));
    const std::string says = c.says;
    for (std::size_t from = 0, to; from < says.size(); from = to + 5) {
      to = says.find(" and ", from);
      if (to == std::string::npos) to = says.size();
      EXPECT_NE(trapped.find(says.substr(from, to - from)), std::string::npos) << trapped;
    }
  }
}

TEST(MonkeySoak, SameSeedSamePlay) {
  std::string reports[2];
  for (auto& r : reports) {
    auto session = open_session(7);
    ASSERT_TRUE(session);
    session->start();
    std::ostringstream report;
    soak::run_monkey(session->runtime(), 3000, 7, report);
    r = report.str();
  }
  EXPECT_EQ(reports[0], reports[1]);
}

// Each invariant, broken on purpose in a running game.
TEST(MonkeyInvariants, FireOnBrokenStates) {
  auto session = open_session(1);
  ASSERT_TRUE(session);
  session->start();
  engine::Runtime& rt = session->runtime();
  rt.step(1.0 / 60.0);
  ASSERT_EQ(soak::check_invariants(rt), "");

  struct Case {
    const char* what;
    std::function<void()> breakit, mend;
    const char* expected;
  } cases[] = {
      {"unlock counter past the last level",
       [&] { rt.prefs().set_int(saved_progress::kLevelLocked, 16); },
       [&] { rt.prefs().set_int(saved_progress::kLevelLocked, 0); }, "\"LevelLocked\" is 16"},
      {"negative unlock counter", [&] { rt.prefs().set_int(saved_progress::kLevelLocked, -1); },
       [&] { rt.prefs().set_int(saved_progress::kLevelLocked, 0); }, "\"LevelLocked\" is -1"},
      {"odd time scale", [&] { rt.set_time_scale(0.5); }, [&] { rt.set_time_scale(1.0); },
       "time scale 0.5"},
      {"stop list entry from another scene",
       [&] {
         // A live object of a scene that is not the one being played.
         static engine::Scene other(rt, "nowhere");
         GameManager::Instance().bus_stops.push_back(other.create("StopA(Clone)"));
       },
       [&] { GameManager::Instance().bus_stops.clear(); }, "bus_stops[0] (StopA(Clone))"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.breakit();
    EXPECT_NE(soak::check_invariants(rt).find(c.expected), std::string::npos)
        << soak::check_invariants(rt);
    c.mend();
    EXPECT_EQ(soak::check_invariants(rt), "");
  }
}

TEST(MonkeyInvariants, SeatHeldTwiceIsFound) {
  auto session = open_session(1);
  ASSERT_TRUE(session);
  engine::Runtime& rt = session->runtime();
  rt.load_scene_now(scenes::kGameplayScene);
  for (int i = 0; i < 10; ++i) rt.step(1.0 / 60.0);
  ASSERT_EQ(soak::check_invariants(rt), "");
  auto* bus = rt.scene()->find_component<BusController>();
  ASSERT_TRUE(bus);
  ASSERT_FALSE(bus->seats.empty());
  auto passengers = rt.scene()->find_components<BusPassanger>();
  ASSERT_GE(passengers.size(), 2u);
  passengers[0]->target = bus->seats[0];
  EXPECT_EQ(soak::check_invariants(rt), "");
  passengers[1]->target = bus->seats[0];
  EXPECT_NE(soak::check_invariants(rt).find("seat " + bus->seats[0]->name()), std::string::npos)
      << soak::check_invariants(rt);
}

}  // namespace
