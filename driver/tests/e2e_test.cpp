// The whole game, played headless by the automated driver from the menu.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/autoplay.hpp"
#include "engine/anim/animator.hpp"
#include "engine/core/runtime.hpp"
#include "engine/physics/rigidbody.hpp"
#include "game/bus/bus_passanger.hpp"
#include "game/mission/game_controller.hpp"
#include "game/mission/mission_handler.hpp"
#include "game/scenes/game_scenes.hpp"
#include "game/scenes/session.hpp"
#include "game/scenes/tests/test_session.hpp"

namespace {

// Seconds on a "mm:ss" clock.
int clock_seconds(const std::string& t) {
  const auto colon = t.find(':');
  if (colon == std::string::npos) return -1;
  return std::stoi(t.substr(0, colon)) * 60 + std::stoi(t.substr(colon + 1));
}

class EndToEnd : public testing::Test {
 protected:
  void SetUp() override {
    // Navmesh tiles are baked afresh, never read from or written to the
    // user's cache (test processes run side by side).
    setenv("KERBSIDE_NAV_CACHE", "off", 1);
  }

  std::unique_ptr<scenes::Session> open(scenes::NetworkMode network, scenes::AdsMode ads,
                                        std::uint64_t seed) {
    scenes::SessionOptions o;
    o.content_dir = scenes_test::shipped_content();
    o.seed = seed;
    o.echo_log = false;
    o.capture_log = true;
    o.network = network;
    o.ads = ads;
    std::string error;
    auto s = scenes::Session::open(o, &error);
    EXPECT_TRUE(s) << error;
    return s;
  }

  static driver::AutoplayResult play(scenes::Session& s, int first, int last) {
    std::vector<int> levels;
    for (int i = first; i <= last; ++i) levels.push_back(i);
    return play_levels(s, levels);
  }
  static driver::AutoplayResult play_levels(scenes::Session& s, std::vector<int> levels,
                                            double fps = 60.0) {
    driver::AutoplayOptions a;
    a.levels = std::move(levels);
    a.fps = fps;
    s.start();
    driver::Autoplay driver(s, a);
    return driver.run();
  }
};

// The window steps the runtime itself and only lets the driver act: the
// run still counts its real time, and names the bus as the garage does.
TEST_F(EndToEnd, ADriverSteppedByTheWindowsLoopCountsRealTimeAndNamesTheBus) {
  auto s = open(scenes::NetworkMode::Offline, scenes::AdsMode::Finished, 5);
  ASSERT_TRUE(s);
  s->start();
  driver::AutoplayOptions a;
  a.levels = {0};
  driver::Autoplay driver(*s, a);
  while (driver.act()) s->runtime().step(1.0 / 60.0);
  const auto& r = driver.result();
  ASSERT_TRUE(r.all_completed(1)) << driver::summary_line(r, 1);
  EXPECT_GT(r.wall_seconds, 0.0);
  EXPECT_GT(r.real_time_factor(), 0.0);
  std::string title;
  for (const auto& b : s->content().buses)
    if (b.name == "KivBus1") title = b.title;
  ASSERT_FALSE(title.empty());
  EXPECT_EQ(r.levels[0].bus, title);
  EXPECT_NE(driver::progress_line(r.levels[0]).find(title + ", drive "), std::string::npos)
      << driver::progress_line(r.levels[0]);
}

// A window run drawing every frame is slower than real time; its ratio must
// still read as one.
TEST(SummaryLine, SaysTheRealTimeRatioSlowOrFast) {
  const struct {
    double game, wall;
    const char* says;
  } cases[] = {{15.0, 38.79, "(0.39x real time"}, {600.0, 3.0, "(200x real time"}};
  for (const auto& c : cases) {
    driver::AutoplayResult r;
    r.game_seconds = c.game;
    r.wall_seconds = c.wall;
    const std::string line = driver::summary_line(r, 1);
    EXPECT_NE(line.find(c.says), std::string::npos) << line;
  }
}

TEST_F(EndToEnd, EveryLevelOfflineWithTimeLeft) {
  auto s = open(scenes::NetworkMode::Offline, scenes::AdsMode::Finished, 11);
  ASSERT_TRUE(s);
  const auto r = play(*s, 0, 14);
  ASSERT_TRUE(r.all_completed(15))
      << driver::summary_line(r, 15) << "\n"
      << (r.levels.empty() ? "" : driver::progress_line(r.levels.back()));
  int next = 0, menu = 0;
  for (const auto& l : r.levels) {
    SCOPED_TRACE(driver::progress_line(l));
    EXPECT_GT(clock_seconds(l.time_left), 0);
    EXPECT_EQ(l.fare, s->content().levels[static_cast<std::size_t>(l.level)].fair);
    next += l.left_by == "Next";
    menu += l.left_by == "Menu";
  }
  // Both ways on from a completed level were taken.
  EXPECT_GT(next, 0);
  EXPECT_GT(menu, 0);
  // Every level unlocked, the last one included.
  EXPECT_EQ(s->runtime().prefs().get_int("LevelLocked"), 15);
  // The tutorial ends in its own dialog; the other fourteen in the mission's.
  EXPECT_EQ(s->runtime().log().count("mission complete--"), 14);

  // The last level's riders got off where they were going and stand there
  // (the last ones leave the bus as the doors close: give them time to walk).
  for (int i = 0; i < 900; ++i) s->runtime().step(1.0 / 60.0);
  auto* gc = s->runtime().scene()->find_component<GameController>();
  ASSERT_NE(gc, nullptr);
  auto* route = gc->levels[14]->get_component<MissionHandler>();
  ASSERT_NE(route, nullptr);
  const content::Level& level = s->content().levels[14];
  for (std::size_t i = 0; i < route->passanger.size(); ++i) {
    engine::GameObject* p = route->passanger[i].get();
    ASSERT_NE(p, nullptr);
    auto* rider = p->get_component<BusPassanger>();
    SCOPED_TRACE(p->name() + " bound for " + rider->dropStop);
    const content::LevelStop* drop = nullptr;
    for (const auto& stop : level.stops)
      if (stop.instance_name() == rider->dropStop) drop = &stop;
    ASSERT_NE(drop, nullptr);
    EXPECT_EQ(p->parent(), nullptr);
    EXPECT_TRUE(rider->anim->get_bool("Idle"));
    EXPECT_FALSE(rider->isToWalk);
    EXPECT_LT(glm::distance(p->position(), drop->placeholder.position), 20.0f);
  }
}

TEST_F(EndToEnd, OnlineWithAdvertsOnEveryCompletion) {
  auto s = open(scenes::NetworkMode::Online, scenes::AdsMode::Finished, 5);
  ASSERT_TRUE(s);
  const auto r = play(*s, 0, 3);
  ASSERT_TRUE(r.all_completed(4)) << driver::summary_line(r, 4);
  const engine::Log& log = s->runtime().log();
  // Levels 2 to 4 end in the mission complete dialog, each behind an interstitial.
  EXPECT_EQ(log.count("mission complete--"), 3);
  EXPECT_GE(log.count("HandleInterstitialOpened event received"), 3);
  EXPECT_EQ(s->runtime().prefs().get_int("LevelLocked"), 4);
}

// A tank that runs dry on the road is topped up by a video: that refill
// counts in the summary as the station's do.
TEST_F(EndToEnd, TheSummaryCountsADryTanksRefill) {
  auto s = open(scenes::NetworkMode::Offline, scenes::AdsMode::Finished, 7);
  ASSERT_TRUE(s);
  s->start();
  // Level 2 unlocked, as a player who finished the first has it.
  s->runtime().step(1.0 / 60.0);
  s->runtime().prefs().set_int("LevelLocked", 1);
  s->runtime().load_scene(scenes::kMenuScene);
  driver::AutoplayOptions a;
  a.levels = {1};
  driver::Autoplay driver(*s, a);
  bool drained = false;
  while (driver.step()) {
    auto* gc = s->runtime().scene()->find_component<GameController>();
    if (!drained && gc && gc->rigid && gc->rigid->speed() > 8.0f) {
      gc->fuel = 0.01f;  // the last drop, at speed
      drained = true;
    }
  }
  ASSERT_TRUE(drained);
  const driver::AutoplayResult& r = driver.result();
  ASSERT_TRUE(r.all_completed(1)) << driver::summary_line(r, 1);
  EXPECT_EQ(r.refuels, 1) << driver::summary_line(r, 1);
  EXPECT_NE(driver::summary_line(r, 1).find("1 refuels"), std::string::npos);
}

TEST_F(EndToEnd, SameSeedSameRun) {
  driver::AutoplayResult runs[2];
  for (auto& run : runs) {
    auto s = open(scenes::NetworkMode::Offline, scenes::AdsMode::Finished, 3);
    ASSERT_TRUE(s);
    run = play(*s, 0, 2);
  }
  ASSERT_EQ(runs[0].levels.size(), runs[1].levels.size());
  EXPECT_EQ(runs[0].frames, runs[1].frames);
  for (std::size_t i = 0; i < runs[0].levels.size(); ++i) {
    EXPECT_EQ(driver::progress_line(runs[0].levels[i]), driver::progress_line(runs[1].levels[i]));
  }
}

TEST_F(EndToEnd, EveryDisplayRatePlaysTheSameRun) {
  // The game's logic ticks at 60 Hz whatever the display draws: the same
  // drive ends with the same fuel, clock and ticks at 30 and at 180 frames.
  driver::AutoplayResult runs[4];
  const double rates[4] = {30.0, 60.0, 120.0, 180.0};
  for (int i = 0; i < 4; ++i) {
    auto s = open(scenes::NetworkMode::Offline, scenes::AdsMode::Finished, 1);
    ASSERT_TRUE(s);
    runs[i] = play_levels(*s, {3}, rates[i]);
    ASSERT_TRUE(runs[i].all_completed(1))
        << rates[i] << " fps: " << driver::summary_line(runs[i], 1);
  }
  for (int i = 1; i < 4; ++i) {
    SCOPED_TRACE(std::to_string(rates[i]) + " fps against 30");
    EXPECT_EQ(runs[i].frames, runs[0].frames);
    EXPECT_EQ(runs[i].refuels, runs[0].refuels);
    EXPECT_FLOAT_EQ(runs[i].levels[0].fuel, runs[0].levels[0].fuel);
    EXPECT_EQ(driver::progress_line(runs[i].levels[0]), driver::progress_line(runs[0].levels[0]));
  }
}

TEST_F(EndToEnd, AListWithGapsPlaysEveryListedLevel) {
  // "3,5": the run starts with the levels up to the last listed one open.
  auto s = open(scenes::NetworkMode::Offline, scenes::AdsMode::Finished, 7);
  ASSERT_TRUE(s);
  const auto r = play_levels(*s, {2, 4});
  ASSERT_TRUE(r.all_completed(2)) << driver::summary_line(r, 2);
  EXPECT_EQ(r.levels[0].level, 2);
  EXPECT_EQ(r.levels[1].level, 4);
  EXPECT_EQ(s->runtime().prefs().get_int("LevelLocked"), 5);
}

}  // namespace
