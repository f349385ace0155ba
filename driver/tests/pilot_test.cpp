// The driver's hands: what the pilot does with the controls on a plain road.
#include <cmath>

#include <gtest/gtest.h>

#include "driver/pilot.hpp"
#include "game/content/road_graph.hpp"

namespace {

// Two 200 m roads meeting at a right angle: a -> b along +x, b -> c along +z.
content::Roads corner() {
  content::Roads r;
  r.nodes = {{"a", {0, 0}}, {"b", {200, 0}}, {"c", {200, 200}}, {"d", {0, 200}}};
  r.edges = {{"a", "b"}, {"b", "c"}, {"c", "d"}, {"d", "a"}};
  return r;
}

// A long straight road through a crossing at b: a -> b -> e along +x, with
// c across it.
content::Roads crossing() {
  content::Roads r;
  r.nodes = {{"a", {0, 0}}, {"b", {200, 0}}, {"e", {700, 0}}, {"c", {200, 200}}};
  r.edges = {{"a", "b"}, {"b", "e"}, {"b", "c"}};
  return r;
}

}  // namespace

namespace driver {
namespace {

TEST(Pilot, ControlsFollowTheRoadAhead) {
  const content::RoadGraph graph(corner());
  struct Row {
    const char* what;
    float x, speed, goal;
    Pilot::Light light;
    float obstacle;
    bool wants_throttle, wants_brake, wants_handbrake;
  };
  const Row rows[] = {
      {"open road, slow: speed up", 20, 3, 150, Pilot::Light::Green, 1e9f, true, false, false},
      {"open road at cruise: no brake", 40, 12, 150, Pilot::Light::Green, 1e9f, false, false,
       false},
      {"stop close ahead at speed: brake", 120, 12, 135, Pilot::Light::Green, 1e9f, false, true,
       false},
      {"at the stop, stopped: hold", 135, 0, 135, Pilot::Light::Green, 1e9f, false, false, true},
      {"car just ahead: brake", 40, 10, 150, Pilot::Light::Green, 2, false, true, false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    Pilot pilot(graph);
    pilot.lights = [&](int, glm::vec2) { return r.light; };
    Pilot::Vehicle v;
    v.position = {r.x, -6};  // the kerb lane of a -> b
    v.yaw = 90;
    v.speed = r.speed;
    auto goal = graph.locate({r.goal, -6}, 90);
    ASSERT_TRUE(goal);
    ASSERT_TRUE(pilot.plan(v, *goal));
    const engine::DriveAxes c = pilot.drive(v, r.obstacle, 12.0f);
    if (r.wants_throttle) {
      EXPECT_GT(c.throttle, 0.0f);
    } else {
      EXPECT_EQ(c.throttle, 0.0f);
    }
    if (r.wants_brake) {
      EXPECT_GT(c.brake, 0.0f);
    }
    EXPECT_EQ(c.handbrake, r.wants_handbrake);
    EXPECT_NEAR(c.steer, 0.0f, 0.05f);
  }
}

TEST(Pilot, HaltsAtARedLightAndGoesOnGreen) {
  const content::RoadGraph graph(corner());
  Pilot pilot(graph);
  Pilot::Light light = Pilot::Light::Red;
  int asked_node = -1;
  pilot.lights = [&](int node, glm::vec2) {
    asked_node = node;
    return light;
  };
  Pilot::Vehicle v;
  v.position = {170, -6};  // 30 m before the corner at b, the stop round it
  v.yaw = 90;
  v.speed = 10;
  auto goal = graph.locate({206, 100}, 0);
  ASSERT_TRUE(goal);
  ASSERT_TRUE(pilot.plan(v, *goal));
  engine::DriveAxes c = pilot.drive(v, 1e9f, 12.0f);
  EXPECT_EQ(graph.node_ids()[static_cast<std::size_t>(asked_node)], "b");
  EXPECT_GT(c.brake, 0.0f);
  light = Pilot::Light::Green;
  c = pilot.drive(v, 1e9f, 12.0f);
  EXPECT_EQ(c.brake, 0.0f);
  // Turning left onto b -> c: the wheel goes left once the corner is near.
  v.position = {200, -6};
  v.speed = 5;
  ASSERT_TRUE(pilot.plan(v, *goal));
  c = pilot.drive(v, 1e9f, 12.0f);
  EXPECT_LT(c.steer, -0.2f);
}

// Behind something in the lane the pilot keeps its distance and slows as
// riders like, early and gently; only something suddenly close makes it
// brake hard, and something moving away as fast as the bus is no reason to
// brake at all.
TEST(Pilot, KeepsItsDistanceBehindWhatIsAheadBrakingGently) {
  const content::RoadGraph graph(crossing());
  const struct {
    const char* what;
    float speed;
    Pilot::Obstacle ahead;
    float least, most;  // braking asked for, m/s² (a full pedal is about 7)
    bool holds;
  } rows[] = {
      {"car standing far ahead: slow a little", 12, {120, 0}, 0.1f, 1.0f, false},
      {"car standing 40 m ahead: brake, as riders like", 12, {40, 0}, 1.0f, 1.9f, false},
      {"car ahead going our pace: no brake", 12, {20, 12}, 0.0f, 0.0f, false},
      {"car suddenly close: brake hard", 12, {9, 0}, 3.0f, 7.0f, false},
      {"stopped a few metres behind a standing car: hold", 0, {4.5f, 0}, 0.0f, 0.0f, true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    Pilot pilot(graph);
    Pilot::Vehicle v;
    v.position = {30, -6};
    v.yaw = 90;
    v.speed = r.speed;
    auto goal = graph.locate({650, -6}, 90);  // far off, over the crossing
    ASSERT_TRUE(goal);
    ASSERT_TRUE(pilot.plan(v, *goal));
    const engine::DriveAxes c = pilot.drive(v, r.ahead, 12.0f);
    EXPECT_GE(c.brake * 7.0f, r.least);
    EXPECT_LE(c.brake * 7.0f, r.most);
    if (r.least > 0.0f) {
      EXPECT_EQ(c.throttle, 0.0f);
    }
    EXPECT_EQ(c.handbrake, r.holds);
  }
}

// The lights as a driver who watched them change reads them: halt for a
// green about to end, go on through an amber too late to stop for gently,
// and roll on toward a red that will be green by the time the bus is there.
TEST(Pilot, JudgesTheLightsByWhenTheyChange) {
  const content::RoadGraph graph(crossing());
  const struct {
    const char* what;
    float x, speed;
    Pilot::Light light;
    float red_in, green_in;  // seconds; negative: unknown
    bool brakes;
  } rows[] = {
      {"fresh green: on", 150, 12, Pilot::Light::Green, 11, -1, false},
      {"green ending before the bus is there: halt", 150, 12, Pilot::Light::Green, 1, -1, true},
      {"amber, close and fast: through", 176, 12, Pilot::Light::Amber, 1.5f, -1, false},
      {"amber with room to stop: halt", 150, 10, Pilot::Light::Amber, 1.5f, -1, true},
      {"red ending as the bus gets there: roll on", 150, 10, Pilot::Light::Red, 0, 1, false},
      {"red for a while yet: halt", 150, 10, Pilot::Light::Red, 0, 9, true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    Pilot pilot(graph);
    pilot.lights = [&](int, glm::vec2) { return r.light; };
    // Asked along the road (+x) it says when our red comes; across (z), when
    // our red ends.
    pilot.red_in = [&](int, glm::vec2 dir) {
      return std::fabs(dir.x) > std::fabs(dir.y) ? r.red_in : r.green_in;
    };
    Pilot::Vehicle v;
    v.position = {r.x, -6};
    v.yaw = 90;
    v.speed = r.speed;
    auto goal = graph.locate({650, -6}, 90);  // straight on over the crossing
    ASSERT_TRUE(goal);
    ASSERT_TRUE(pilot.plan(v, *goal));
    const engine::DriveAxes c = pilot.drive(v, Pilot::Obstacle{}, 12.0f);
    EXPECT_EQ(c.brake > 0.0f, r.brakes);
    EXPECT_EQ(pilot.held_by_light(), r.brakes);
  }
}

}  // namespace
}  // namespace driver
