// The driver's hands: what the pilot does with the controls on a plain road.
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

}  // namespace
}  // namespace driver
