// The passengers' verdict: what each fault costs, how the watcher feels the
// bus's motion, and the best stars kept per level.

#include <gtest/gtest.h>

#include <string>

#include "engine/anim/animator.hpp"
#include "engine/core/prefs_store.hpp"
#include "engine/core/runtime.hpp"
#include "engine/physics/physics.hpp"
#include "game/mission/game_controller.hpp"
#include "game/scenery/traffic_light_system.hpp"
#include "game/state/game_manager.hpp"
#include "game/state/saved_progress.hpp"
#include "game/verdict/ride_watcher.hpp"
#include "game/verdict/verdict.hpp"

namespace {

using verdict::RideFaults;

// Runs Judge over hand-made faults and checks the star count and a piece of the line. The jolt
// cases pin the rounding: three jolts lose (3 + 2) / 3 = 1 star, four lose (4 + 2) / 3 = 2.
TEST(Verdict, EachFaultCostsWhatItShould) {
  struct Case {
    const char* what;
    RideFaults faults;
    int stars;
    const char* line_has;
  };
  // Starts from all zeros and lets the lambda set just the counts its case is about.
  auto with = [](auto set) {
    RideFaults f;
    set(f);
    return f;
  };
  const Case cases[] = {
      {"clean", {}, 3, "smooth ride"},
      {"a collision", with([](RideFaults& f) { f.collisions = 1; }), 2, "a collision"},
      {"a red light", with([](RideFaults& f) { f.red_lights = 1; }), 2, "a red light"},
      {"doors rolling", with([](RideFaults& f) { f.doors_rolling = 1; }), 2, "doors opened"},
      {"one hard stop", with([](RideFaults& f) { f.hard_stops = 1; }), 2, "a hard stop"},
      {"three jolts cost one star",
       with([](RideFaults& f) { f.hard_stops = 1, f.jerky_starts = 1, f.sharp_corners = 1; }), 2,
       "a sharp corner"},
      {"four jolts cost two", with([](RideFaults& f) { f.sharp_corners = 4; }), 1,
       "4 sharp corners"},
      {"two serious faults", with([](RideFaults& f) { f.collisions = 1, f.red_lights = 1; }), 1,
       "a collision and a red light"},
      {"never below one star", with([](RideFaults& f) { f.collisions = 9, f.jerky_starts = 7; }), 1,
       "9 collisions"},
      {"worst named first, the rest summed up", with([](RideFaults& f) {
         // Four kinds are present but the line names three, so the two jerky starts end up in "and
         // more". The loss is 1 + 2 + 1 = 4 stars, which the floor turns into a result of one
         // star.
         f.jerky_starts = 2, f.hard_stops = 1, f.red_lights = 2, f.collisions = 1;
       }),
       1, "a collision, 2 red lights, a hard stop and more"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const verdict::Verdict v = verdict::Judge(c.faults);
    EXPECT_EQ(v.stars, c.stars);
    // A substring is enough, so the wording around the named fault can change without breaking the
    // case; a failure prints the whole line.
    EXPECT_NE(v.line.find(c.line_has), std::string::npos) << v.line;
  }
}

// A level with nothing stored reads as 0 stars, so a first valid result beats it. A tie is refused
// just like a worse result.
TEST(BestStars, OnlyABetterResultReplacesTheStoredOne) {
  engine::MemoryPrefs prefs;
  EXPECT_EQ(saved_progress::BestStars(prefs, 4), 0);
  EXPECT_TRUE(saved_progress::RecordStars(prefs, 4, 2));
  EXPECT_FALSE(saved_progress::RecordStars(prefs, 4, 1));
  EXPECT_FALSE(saved_progress::RecordStars(prefs, 4, 2));
  EXPECT_EQ(prefs.get_int("BestStars4"), 2);
  EXPECT_TRUE(saved_progress::RecordStars(prefs, 4, 3));
  EXPECT_EQ(saved_progress::BestStars(prefs, 4), 3);
  // Other levels and nonsense are left alone.
  EXPECT_EQ(saved_progress::BestStars(prefs, 5), 0);
  // Levels -1 and 15 fall outside the accepted range, and so do results of 0 and 4 stars.
  for (auto [level, stars] : {std::pair{-1, 3}, {15, 3}, {2, 0}, {2, 4}})
    EXPECT_FALSE(saved_progress::RecordStars(prefs, level, stars)) << level << " " << stars;
  prefs.set_int("BestStars7", 99);  // a damaged store
  // A stored value outside the star range reads as no stars, so a result of 1 can replace the 99
  // instead of losing to it.
  EXPECT_EQ(saved_progress::BestStars(prefs, 7), 0);
  EXPECT_TRUE(saved_progress::RecordStars(prefs, 7, 1));
}

// A bus that moves as the test says: a floating body whose velocity is set
// before every tick, a controller that names it, the doors' animator and
// one crossing with lights at (0, 100).
class Watcher : public testing::Test {
 protected:
  static constexpr double kTick = 1.0 / 60.0;

  // GameManager is process-wide, so it is reset here and again in the destructor; otherwise one
  // test's mission_no would carry over into the next. Loading the scene runs Build, which fills in
  // the pointers below.
  Watcher() {
    rt.log().set_echo(false);
    rt.log().set_capture(true);
    GameManager::ResetToInitialValues();
    rt.register_scene("GamePlay", [this](engine::Scene& s) { Build(s); });
    rt.load_scene_now("GamePlay");
  }
  ~Watcher() override { GameManager::ResetToInitialValues(); }

  // Runs on each load of the scene and points the fixture's raw pointers at the new objects, so a
  // pointer copied before a reload must not be used after it.
  void Build(engine::Scene& s) {
    auto& controller = s.create("GameController");
    controller.set_active(false);  // its own start-up stays out of this
    gc = &controller.add_component<GameController>();
    bus = &s.create("Bus");
    bus->add_component<engine::BoxCollider>().size = {2.5f, 3.0f, 12.0f};
    body = &bus->add_component<engine::Rigidbody>();
    // The scene has no ground, so gravity would add a falling speed to the velocity the test sets.
    body->use_gravity = false;
    doors = &bus->add_component<engine::Animator>();
    gc->bus = bus;
    auto& lights = s.create("Lights");
    lights.set_position({0, 0, 100});
    cycle = &lights.add_component<TrafficLightSystem>();  // set 0: the z roads go
    auto& o = s.create("RideWatcher");
    watcher = &o.add_component<verdict::RideWatcher>();
    watcher->gameController = gc;
    verdict::Crossing crossing;
    // The centre is given as x and z, matching the lights' world position (0, 0, 100).
    crossing.centre = {0.0f, 100.0f};
    crossing.half = 8.0f;
    crossing.lights = cycle;
    watcher->crossings.push_back(crossing);
  }

  // Drives at `speed` along `dir`, changing speed by `accel` m/s² each tick.
  void Drive(glm::vec3 dir, float& speed, float accel, double seconds) {
    // The speed changes after the step, so the first tick runs at the speed passed in. The
    // caller's `speed` is updated, which lets one Drive carry on from the last. Passing kTick as
    // `seconds` gives exactly one step.
    for (double t = 0; t < seconds; t += kTick) {
      body->set_velocity(dir * speed);
      rt.step(kTick);
      speed = std::max(0.0f, speed + accel * static_cast<float>(kTick));
    }
  }
  // Puts the bus somewhere already moving at `velocity`, as if it had been
  // driving for a while.
  void Place(glm::vec3 at, float yaw_degrees, glm::vec3 velocity) {
    bus->set_position_and_rotation(at,
                                   glm::angleAxis(glm::radians(yaw_degrees), glm::vec3(0, 1, 0)));
    body->set_velocity(velocity);
    rt.step(kTick);
  }

  engine::Runtime rt;
  GameController* gc = nullptr;
  engine::GameObject* bus = nullptr;
  engine::Rigidbody* body = nullptr;
  engine::Animator* doors = nullptr;
  TrafficLightSystem* cycle = nullptr;
  verdict::RideWatcher* watcher = nullptr;
};

TEST_F(Watcher, AHardStopCountsOnceAndAGentleOneNot) {
  struct Case {
    float decel;
    int hard_stops;
  };
  // The two gentle and two hard rates bracket the braking limit without fixing its exact value: it
  // has to lie between 1.8 and 4 m/s².
  for (const Case c : {Case{1.2f, 0}, Case{1.8f, 0}, Case{4.0f, 1}, Case{7.0f, 1}}) {
    SCOPED_TRACE(c.decel);
    // A reload gives each case a new watcher, so no count is left over from the one before.
    rt.load_scene_now("GamePlay");
    float speed = 12.0f;
    Place({-400, 0, 0}, 0.0f, {0, 0, speed});
    Drive({0, 0, 1}, speed, 0.0f, 2.0);
    // Braking from 12 m/s at 4 m/s² takes 3 s; the further second shows that standing still adds
    // no second count.
    Drive({0, 0, 1}, speed, -c.decel, 12.0 / c.decel + 1.0);  // to a halt, then stand
    EXPECT_EQ(speed, 0.0f);
    EXPECT_EQ(watcher->faults().hard_stops, c.hard_stops);
    EXPECT_EQ(watcher->faults().jolts(), c.hard_stops) << "a stop is no start or corner";
  }
}

// The drop and the return to 10 m/s are equally steep but last one tick each, so neither may count
// as a stop or a start.
TEST_F(Watcher, OneJitteryStepIsNoJolt) {
  float speed = 10.0f;
  Place({-400, 0, 0}, 0.0f, {0, 0, speed});
  Drive({0, 0, 1}, speed, 0.0f, 1.0);
  float dropped = 9.2f;  // 48 m/s² for one tick
  Drive({0, 0, 1}, dropped, 0.0f, kTick);
  Drive({0, 0, 1}, speed, 0.0f, 2.0);
  EXPECT_EQ(watcher->faults(), RideFaults{});
}

// Opens the doors three times: while rolling, at rest, and after the bus was held while still
// rolling. The running count should go 1, 1, 2.
TEST_F(Watcher, DoorsOpenedWhileRollingCount) {
  float speed = 3.0f;
  Place({-400, 0, 0}, 0.0f, {0, 0, speed});
  Drive({0, 0, 1}, speed, 0.0f, 0.5);
  doors->set_bool("DoorOpen", true);
  Drive({0, 0, 1}, speed, 0.0f, 0.2);
  EXPECT_EQ(watcher->faults().doors_rolling, 1);
  doors->set_bool("DoorOpen", false);
  speed = 0.0f;
  Drive({0, 0, 1}, speed, 0.0f, 0.5);
  doors->set_bool("DoorOpen", true);
  Drive({0, 0, 1}, speed, 0.0f, 0.2);
  EXPECT_EQ(watcher->faults().doors_rolling, 1) << "opened at rest";
  // A bay that takes the bus still rolling: the doors open after it is held.
  doors->set_bool("DoorOpen", false);
  speed = 3.0f;
  Drive({0, 0, 1}, speed, 0.0f, 2.0);
  // The test itself jumps the speed between 0 and 3 m/s in single ticks, so the later check
  // compares against this count rather than against zero.
  const int hard_stops = watcher->faults().hard_stops;
  // Holding the body ends the motion from outside. The doors still count as opened while rolling,
  // because the bus was doing 3 m/s when it was held, though it is at rest by the time they open.
  body->freeze_all();
  speed = 0.0f;
  Drive({0, 0, 1}, speed, 0.0f, 0.5);
  doors->set_bool("DoorOpen", true);
  Drive({0, 0, 1}, speed, 0.0f, 0.2);
  EXPECT_EQ(watcher->faults().doors_rolling, 2);
  EXPECT_EQ(watcher->faults().hard_stops, hard_stops) << "the bay's halt is not the driver's";
}

TEST_F(Watcher, EnteringACrossingOnRedCounts) {
  struct Case {
    glm::vec3 from, dir;
    float yaw;
    int red;
  };
  // Set 0 lets the roads along z go.
  const Case cases[] = {{{6, 0, 70}, {0, 0, 1}, 0.0f, 0}, {{-40, 0, 94}, {1, 0, 0}, 90.0f, 1}};
  // At 6 m/s for 10 s the bus covers 60 m: the first case runs from z = 70 to 130, the second from
  // x = -40 to 20, each passing the centre 6 m to one side. The second spends many ticks inside
  // the crossing yet must count one red light, not one per tick.
  for (const Case& c : cases) {
    rt.load_scene_now("GamePlay");
    float speed = 6.0f;
    Place(c.from, c.yaw, c.dir * speed);
    Drive(c.dir, speed, 0.0f, 10.0);  // well through the crossing
    EXPECT_EQ(watcher->faults().red_lights, c.red) << c.yaw;
  }
}

// Calls Struck directly instead of staging a physical contact. The value 0.8 is too low to count
// and 4.0 is enough, leaving one collision and 3 - 1 = 2 stars.
TEST_F(Watcher, CollisionsCountWhenTheBusMovesAndANewLevelStartsAfresh) {
  float speed = 5.0f;
  Place({-400, 0, 0}, 0.0f, {0, 0, speed});
  Drive({0, 0, 1}, speed, 0.0f, 0.2);
  watcher->Struck(0.8f);  // walked into
  watcher->Struck(4.0f);
  EXPECT_EQ(watcher->faults().collisions, 1);
  EXPECT_EQ(watcher->verdict().stars, 2);
  // The watcher is not told of the new level; it has to notice the changed mission_no during the
  // ticks that follow and clear its counts.
  GameManager::Instance().mission_no += 1;
  Drive({0, 0, 1}, speed, 0.0f, 0.2);
  EXPECT_EQ(watcher->faults(), RideFaults{});
}

}  // namespace
