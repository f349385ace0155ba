// The stop-side walker: its two walking modes, the animation on the spot and
// the level walk its goal is brought to.

#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include "engine/anim/animator.hpp"
#include "engine/core/runtime.hpp"
#include "game/bus/passanger.hpp"

namespace {

// Time is advanced in fixed sixtieths of a second, so frame counts convert to seconds exactly:
// frames(60) is one second.
constexpr double kFrame = 1.0 / 60.0;
// The distance a walker covers in one frame. At 1.2 units per second it comes to 0.02 units.
constexpr float kStep = Passanger::kSpeed * static_cast<float>(kFrame);

class WalkerTest : public ::testing::Test {
 protected:
  WalkerTest() {
    rt.log().set_echo(false);
    rt.register_scene("Stop", [](engine::Scene&) {});
    rt.load_scene_now("Stop");
  }
  engine::Scene& scene() { return *rt.scene(); }

  // A walker standing at `at`, started, with a goal object at `goal`.
  Passanger& walker(const glm::vec3& at, const glm::vec3& goal, bool destination) {
    auto guard = scene().building();
    engine::GameObject& o = scene().create("Walker");
    o.set_position(at);
    anim = &o.add_component<engine::Animator>();
    Passanger& w = o.add_component<Passanger>();
    w.is_destination = destination;
    w.is_move = true;  // whatever the scene says, a walker starts idle
    goal_object = &scene().create("Goal");
    goal_object->set_position(goal);
    return w;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) rt.step(kFrame);
  }

  engine::Runtime rt;
  engine::Animator* anim = nullptr;
  engine::GameObject* goal_object = nullptr;
};

TEST_F(WalkerTest, StartsIdleUntilAWalkIsStarted) {
  Passanger& w = walker({0, 0, 0}, {10, 0, 0}, false);
  // Set after the walker is built, so the flag can only be cleared by the start-up that runs in
  // the first frame. The tests that start a walk run one frame beforehand for this reason:
  // start-up would otherwise wipe out the new walk.
  anim->set_bool("Walk", true);
  frames(30);
  EXPECT_FALSE(w.is_move);
  EXPECT_FALSE(anim->get_bool("Walk"));
  EXPECT_EQ(w.game_object().position(), glm::vec3(0, 0, 0));
  EXPECT_EQ(w.source_stop_tag, "StopA");
  EXPECT_EQ(w.dest_stop_tag, "StopB");
  EXPECT_EQ(w.fair, 100);
  EXPECT_TRUE(w.allow_to_enter);
}

TEST_F(WalkerTest, StartingAWalkBringsTheGoalToTheWalkersHeight) {
  Passanger& w = walker({0, 1.5f, 0}, {10, 7, -4}, true);
  frames(1);
  w.RunAnimaiton(goal_object->ref(), true);
  // Only the height is replaced: 7 becomes the walker's 1.5, while x and z stay as they were.
  EXPECT_EQ(goal_object->position(), glm::vec3(10, 1.5f, -4));
  EXPECT_EQ(w.source_stop_tag, "");
  EXPECT_EQ(w.target.get(), goal_object);
  EXPECT_TRUE(w.is_move);
  EXPECT_TRUE(anim->get_bool("Walk"));
  frames(60);
  EXPECT_FLOAT_EQ(w.game_object().position().y, 1.5f);
}

TEST_F(WalkerTest, WalkStartedWithoutMovingAnimatesOnTheSpot) {
  for (bool destination : {false, true}) {
    SCOPED_TRACE(destination ? "destination mode" : "free mode");
    Passanger& w = walker({0, 0, 0}, {10, 0, 0}, destination);
    frames(1);
    w.RunAnimaiton(goal_object->ref(), false);
    frames(60);
    EXPECT_FALSE(w.is_move);
    EXPECT_TRUE(anim->get_bool("Walk"));
    EXPECT_EQ(w.game_object().position(), glm::vec3(0, 0, 0));
  }
}

// One frame of a destination-mode walk from a given distance.
struct DestinationCase {
  float distance;
  bool moves;
  bool walking_after;
};

TEST_F(WalkerTest, DestinationModeArrivesWithinTwoUnits) {
  const DestinationCase cases[] = {
      {5.0f, true, true},   {2.0f + 0.001f, true, true},
      {2.0f, false, false},  // exactly 2.0 counts as arrived
      {1.0f, false, false}, {0.0f, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.distance);
    Passanger& w = walker({0, 0, 0}, {0, 0, c.distance}, true);
    frames(1);
    w.RunAnimaiton(goal_object->ref(), true);
    frames(1);
    const float moved = glm::length(w.game_object().position());
    if (c.moves) {
      EXPECT_NEAR(moved, kStep, 1e-5f);
      EXPECT_TRUE(w.allow_to_enter);
    } else {
      EXPECT_EQ(moved, 0.0f);
      // Arrival is what clears this flag; while the walker is still moving it stays true.
      EXPECT_FALSE(w.allow_to_enter);
    }
    EXPECT_EQ(anim->get_bool("Walk"), c.walking_after);
    EXPECT_TRUE(w.is_move) << "nothing in the walker ends a walk";
  }
}

TEST_F(WalkerTest, DestinationModeWalksUpToTheGoalAndStopsThere) {
  Passanger& w = walker({0, 0, 0}, {6, 0, 8}, true);  // 10 units away
  frames(1);
  w.RunAnimaiton(goal_object->ref(), true);
  // 600 frames are enough for 12 units, and the walk needs only 8 of them, so the rest shows that
  // the walker holds its place after arriving.
  frames(600);
  const float d = glm::distance(w.game_object().position(), goal_object->position());
  EXPECT_LE(d, 2.0f);
  // The last step starts just beyond 2.0 and can carry the walker at most one step inside, to
  // about 1.98. The extra 1e-4 absorbs rounding summed over some 400 steps.
  EXPECT_GT(d, 2.0f - kStep - 1e-4f);
  EXPECT_FALSE(anim->get_bool("Walk"));
  EXPECT_FALSE(w.allow_to_enter);
  // The walker faces the goal, turned about the vertical only.
  const glm::vec3 f = w.game_object().forward();
  EXPECT_NEAR(f.y, 0.0f, 1e-5f);
  // The goal lies at (6, 0, 8), ten units off, which gives the unit direction (0.6, 0, 0.8).
  EXPECT_NEAR(f.x, 0.6f, 1e-3f);
  EXPECT_NEAR(f.z, 0.8f, 1e-3f);
}

TEST_F(WalkerTest, DestinationModeFollowsAGoalRaisedAgainButFreeModeStaysLevel) {
  for (bool destination : {true, false}) {
    SCOPED_TRACE(destination ? "destination mode" : "free mode");
    Passanger& w = walker({0, 0, 0}, {0, 0, 20}, destination);
    frames(1);
    w.RunAnimaiton(goal_object->ref(), true);
    // This undoes the levelling made when the walk started. The goal is now as high as it is far,
    // so a walker that heads straight for it climbs at 45 degrees and gains about 0.85 units in
    // one second.
    goal_object->set_position({0, 20, 20});
    frames(60);
    const glm::vec3 p = w.game_object().position();
    if (destination) {
      EXPECT_GT(p.y, 0.5f);
    } else {
      EXPECT_EQ(p.y, 0.0f);
    }
    // Both modes cover the same length per second whatever the slope. The tolerance is about two
    // frames of walking.
    EXPECT_NEAR(glm::length(p), Passanger::kSpeed, 0.05f) << "one second of walking";
  }
}

TEST_F(WalkerTest, FreeModeStopsExactlyOnTheGoalAndKeepsWalking) {
  Passanger& w = walker({0, 0, 0}, {3, 4, 0.5f}, false);
  frames(1);
  w.RunAnimaiton(goal_object->ref(), true);
  goal_object->set_position({3, 4, 0.5f});  // off the walker's height again
  frames(60 * 3);                           // 3.6 units of walking for 3.04 to go
  // Exact equality holds because the last, shorter step lands on the goal itself instead of going
  // past it.
  EXPECT_EQ(w.game_object().position(), glm::vec3(3, 0, 0.5f));
  EXPECT_TRUE(anim->get_bool("Walk"));
  EXPECT_TRUE(w.is_move);
  EXPECT_TRUE(w.allow_to_enter);
  frames(60);
  EXPECT_EQ(w.game_object().position(), glm::vec3(3, 0, 0.5f)) << "no overshoot, no drift";
}

TEST_F(WalkerTest, AGoalDestroyedMidWalkLeavesTheWalkerStanding) {
  Passanger& w = walker({0, 0, 0}, {0, 0, 10}, false);
  frames(1);
  w.RunAnimaiton(goal_object->ref(), true);
  scene().destroy(*goal_object);
  frames(1);  // destruction takes effect at the end of the frame
  const glm::vec3 before = w.game_object().position();
  // The goal still exists while the walker updates in this frame, so one more step is taken before
  // it stops.
  EXPECT_GT(before.z, 0.0f);
  frames(10);
  EXPECT_EQ(w.game_object().position(), before);
  // The walker looks for its goal in each of the ten frames, yet the message must appear once, not
  // once per frame.
  EXPECT_EQ(rt.log().count("walker Walker lost its goal and stands still"), 1);
}

}  // namespace
