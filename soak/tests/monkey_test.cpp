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
#include "game/scenes/game_scenes.hpp"
#include "game/scenes/session.hpp"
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
    completed += counts.levels_completed;
    std::cout << report.str();
  }
  // Without completed levels this would not have been near a stop.
  EXPECT_GT(completed, 0);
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
