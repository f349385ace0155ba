#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/game_object.hpp"
#include "engine/core/runtime.hpp"
#include "engine/physics/physics.hpp"
#include "packages/traffic/road_graph.hpp"
#include "packages/traffic/traffic_spawner.hpp"

namespace {

using engine::GameObject;
using engine::Scene;
using traffic::RoadGraph;
using traffic::TrafficSpawner;

// Counts the collisions that begin on its object, so a test can tell a clean stop from a light
// bump.
class HitCounter : public engine::Component {
 public:
  int hits = 0;
  void OnCollisionEnter(engine::Collision&) override { ++hits; }
};

class TrafficTest : public ::testing::Test {
 protected:
  TrafficTest() {
    runtime.register_scene("City", [](Scene& s) {
      engine::StaticOptions road;
      road.layer = engine::kGroundLayer;
      s.service<engine::PhysicsWorld>().add_static_box({0, -0.5f, 0}, {1000, 0.5f, 1000},
                                                       glm::quat(1, 0, 0, 0), road);
    });
    scene = &runtime.load_scene_now("City");
  }
  // The building guard lasts until the return, so the roads and the count are filled in while it
  // is held. The spawner's Start reads both.
  TrafficSpawner& spawner(std::shared_ptr<RoadGraph> roads, glm::vec3 at, int count) {
    auto guard = scene->building();
    GameObject& o = scene->create("TrafficSpawner");
    o.set_position(at);
    auto& t = o.add_component<TrafficSpawner>();
    t.roads = std::move(roads);
    t.car_count = count;
    return t;
  }
  // Calls the callback after each step, so whatever it changes first takes effect in the following
  // step.
  void run(double seconds, const std::function<void()>& each = {}) {
    for (int i = 0; i < int(seconds * 60); ++i) {
      runtime.step(1.0 / 60.0);
      if (each) each();
    }
  }
  engine::Runtime runtime;
  Scene* scene = nullptr;
};

TEST(RoadGraph, GridLanesRunOnTheRightAndJoinUpAtJunctions) {
  RoadGraph::GridOptions o;
  o.columns = 2;
  o.rows = 1;
  o.spacing = 100;
  RoadGraph g = RoadGraph::grid(o);
  ASSERT_EQ(g.lanes.size(), 4u);  // two street lanes, a dead-end turn at each end
  // Eastbound keeps to the right of +x, which is -z.
  int east = -1;
  // Direction alone is not enough to pick out the street: the length test keeps out short junction
  // lanes that might also point along +x.
  for (int i = 0; i < int(g.lanes.size()); ++i)
    if (g.direction(i).x > 0.99f && g.length(i) > 50) east = i;
  ASSERT_GE(east, 0);
  EXPECT_NEAR(g.point(east, 10).z, -o.lane_offset, 1e-4f);
  EXPECT_NEAR(g.length(east), 100 - 2 * o.junction_half, 1e-3f);
  // At the dead end the only way on is back west.
  ASSERT_EQ(g.next(east).size(), 1u);
  const int turn = g.next(east)[0];
  ASSERT_EQ(g.next(turn).size(), 1u);
  EXPECT_LT(g.direction(g.next(turn)[0]).x, -0.99f);
  const auto near = g.nearest({50, 3, -1});
  ASSERT_TRUE(near);
  EXPECT_EQ(near->lane, east);
  // The distance is measured in three dimensions: the point is 3 above the lane and 0.75 beside it
  // (z = -1 against -1.75), which gives about 3.09.
  EXPECT_NEAR(near->distance, std::sqrt(9.0f + 0.75f * 0.75f), 1e-3f);
}

TEST_F(TrafficTest, CarsKeepTheirCountAroundTheSpawnerAndStayOnTheLanes) {
  RoadGraph::GridOptions o;
  o.columns = 4;
  o.rows = 4;
  o.spacing = 90;
  o.signals = true;
  auto roads = std::make_shared<RoadGraph>(RoadGraph::grid(o));
  // Lights: x-bound traffic goes for 8 s, then z-bound, with 2 s all red.
  auto lights = [roads, &o, this] {
    // At t = 9 both directions are red, and the same holds from 18 to 20, when the cycle starts
    // again.
    const double t = std::fmod(runtime.time(), 20.0);
    for (int c = 0; c < o.columns; ++c)
      for (int r = 0; r < o.rows; ++r) {
        roads->signals[std::size_t(RoadGraph::grid_signal(o, c, r, 0))].red = !(t < 8.0);
        roads->signals[std::size_t(RoadGraph::grid_signal(o, c, r, 1))].red =
            !(t >= 10.0 && t < 18.0);
      }
  };
  TrafficSpawner& t = spawner(roads, {135, 0, 135}, 12);
  // Sets the lights once by hand, because run() only calls them after its first step.
  lights();
  float worst_off_lane = 0.0f;
  int knocked = 0;
  float fastest = 0.0f;
  run(90.0, [&] {
    lights();
    for (const auto& car : t.cars()) {
      const GameObject* c = car.object.get();
      if (!c) continue;
      // A car under physics' control may be off its lane, so it is counted and left out of the
      // lane and speed checks.
      if (car.knocked > 0) {
        ++knocked;
        continue;
      }
      worst_off_lane = std::max(worst_off_lane, roads->nearest(c->position())->distance);
      fastest = std::max(fastest, car.speed);
      EXPECT_EQ(c->tag(), "TrafficCar");
      // The extra metre covers the movement of a car after the spawner's distance check in the
      // same step.
      EXPECT_LT(glm::length(c->position() - t.game_object().position()), t.despawn_radius + 1.0f);
    }
  });
  EXPECT_EQ(t.live_cars(), 12);
  EXPECT_LT(worst_off_lane, 1.5f);
  EXPECT_EQ(knocked, 0);  // no car ran into another
  EXPECT_GT(fastest, 8.0f);

  // The next level asks for fewer cars.
  t.car_count = 5;
  // Surplus cars leave one per fixed step, so going from 12 to 5 takes seven of them.
  run(1.0, lights);
  EXPECT_EQ(t.live_cars(), 5);

  // The spawner moves on (it rides on the bus): traffic follows it.
  t.game_object().set_position({-400, 0, 135});
  roads->lanes.clear();  // no lanes near there: far cars go, none come
  roads->changed();
  run(1.0, lights);
  EXPECT_EQ(t.live_cars(), 0);
}

// One straight street with a stop line halfway.
std::shared_ptr<RoadGraph> street_with_light() {
  auto g = std::make_shared<RoadGraph>();
  const int a = g->add_node({0, 0, 0});
  const int b = g->add_node({0, 0, 200});
  const int c = g->add_node({0, 0, 400});
  const int light = g->add_signal();
  // The signal belongs to the first lane, and cars measure to the end of their lane, so the stop
  // line is at z = 200.
  g->add_lane(a, b, 12.0f, 3.5f, light);
  g->add_lane(b, c, 12.0f);
  return g;
}

TEST_F(TrafficTest, CarsQueueAtARedLightAndGoOnGreen) {
  auto roads = street_with_light();
  roads->signals[0].red = true;
  TrafficSpawner& t = spawner(roads, {0, 0, 0}, 2);
  // Cars can only start on the first lane: the second begins 200 away, beyond the radius of 150
  // plus the spawner's search slack of 20.
  t.spawn_radius = 150;
  t.despawn_radius = 1000;
  run(30.0);
  ASSERT_EQ(t.live_cars(), 2);
  std::vector<float> fronts;
  for (const auto& car : t.cars()) {
    EXPECT_TRUE(car.stopped_for_signal || car.speed < 0.1f);
    EXPECT_LT(car.speed, 0.1f);
    fronts.push_back(car.object->position().z);
  }
  std::sort(fronts.begin(), fronts.end());
  // A car's position is the middle of its box, so the front bumper is half a length, 2.2, further
  // on.
  const float half = 0.5f * t.car_size.z;
  EXPECT_LT(fronts[1] + half, 200.0f);  // the leader short of the line
  EXPECT_GT(fronts[1] + half, 195.0f);
  // Two half lengths come off the distance between centres, leaving the space between bumpers. The
  // default standstill gap of 2.5 falls inside the limits below.
  const float gap = fronts[1] - fronts[0] - 2 * half;
  EXPECT_GT(gap, 1.0f);  // the follower keeps its distance
  EXPECT_LT(gap, 6.0f);

  roads->signals[0].red = false;
  run(10.0);
  for (const auto& car : t.cars()) EXPECT_GT(car.object->position().z, 205.0f);
}

TEST_F(TrafficTest, CarsBrakeForABusStandingInTheLane) {
  GameObject* bus;
  {
    auto guard = scene->building();
    bus = &scene->create("Bus");
    // The box is 11 long, so the rear of the bus is at z = 110 - 5.5 = 104.5. With the default gap
    // of 2.5 the car's front should rest near 102.
    bus->set_position({0, 0, 110});
    auto& box = bus->add_component<engine::BoxCollider>();
    box.size = {2.5f, 3.0f, 11.0f};
    box.center = {0, 1.5f, 0};
    bus->add_component<engine::Rigidbody>().mass = 9000;
    bus->add_component<HitCounter>();
  }
  auto roads = street_with_light();
  TrafficSpawner& t = spawner(roads, {0, 0, 0}, 1);
  t.spawn_radius = 80;
  t.despawn_radius = 1000;
  run(25.0);
  ASSERT_EQ(t.live_cars(), 1);
  const auto& car = t.cars()[0];
  EXPECT_LT(car.speed, 0.1f);
  const float front = car.object->position().z + 0.5f * t.car_size.z;
  EXPECT_LT(front, 110.0f - 5.5f);
  EXPECT_GT(front, 110.0f - 5.5f - 5.0f);
  EXPECT_EQ(bus->get_component<HitCounter>()->hits, 0);
}

// A bus standing at a stop in the kerb lane of a one-way street, and a car
// coming up behind it in the lane beside it, to the bus's left.
struct PullOutCase {
  const char* name;
  int side;  // the bus's indicator: -1 left (toward the car's lane), +1 right, 0 off
  bool car_holds_back;
};

class PullOutTest : public TrafficTest, public ::testing::WithParamInterface<PullOutCase> {};

TEST_P(PullOutTest, CarsBehindGiveWayToABusIndicatingTowardTheirLane) {
  constexpr float kBusZ = 100.0f, kBusLength = 12.0f;
  GameObject* bus;
  {
    auto guard = scene->building();
    bus = &scene->create("Bus");
    bus->set_position({2, 0, kBusZ});  // facing +z: its left is -x
    auto& box = bus->add_component<engine::BoxCollider>();
    box.size = {2.5f, 3.0f, kBusLength};
    box.center = {0, 1.5f, 0};
    bus->add_component<engine::Rigidbody>().is_kinematic = true;
  }
  auto roads = std::make_shared<RoadGraph>();
  // The lane beside the bus; the bus stands in its bay, off the lanes.
  roads->add_lane(roads->add_node({-2, 0, 0}), roads->add_node({-2, 0, 400}));
  // One car, placed in the passing lane 40 to 80 m up the street: behind the bus.
  TrafficSpawner& t = spawner(roads, {-2, 0, 20}, 1);
  t.spawn_radius = 60;
  t.despawn_radius = 1000;
  run(0.1);
  ASSERT_EQ(t.live_cars(), 1);
  traffic::CarState car = t.cars()[0];
  ASSERT_LT(car.object->position().z, kBusZ - 15.0f);
  t.pull_out.vehicle = bus->ref();
  t.pull_out.side = GetParam().side;
  t.pull_out.length = kBusLength;

  run(20.0);
  ASSERT_EQ(t.live_cars(), 1);
  car = t.cars()[0];
  const float nose = car.object->position().z + 0.5f * t.car_size.z;
  const float tail = kBusZ - 0.5f * kBusLength;
  if (GetParam().car_holds_back) {
    EXPECT_TRUE(car.yielding);
    EXPECT_LT(car.speed, 0.1f);
    EXPECT_LT(nose, tail - 1.0f);   // room for the bus to pull out ahead of it
    EXPECT_GT(nose, tail - 10.0f);  // but it closed up, and did not stop far back
    // The bus has pulled out (the indicator is off): the car goes on.
    t.pull_out.side = 0;
    run(20.0);
  }
  EXPECT_FALSE(t.cars()[0].yielding);
  EXPECT_GT(t.cars()[0].object->position().z, kBusZ + 50.0f);
}

INSTANTIATE_TEST_SUITE_P(Indicator, PullOutTest,
                         ::testing::Values(PullOutCase{"TowardTheCarsLane", -1, true},
                                           PullOutCase{"Silent", 0, false},
                                           PullOutCase{"AwayFromTheCarsLane", +1, false}),
                         [](const ::testing::TestParamInfo<PullOutCase>& info) {
                           return std::string(info.param.name);
                         });

// A short dead-end street holds fewer cars than the ten wanted.
TEST_F(TrafficTest, OnAFullRoadTheSpawnerBacksOffAndStillFillsAFreedPlace) {
  auto roads = std::make_shared<RoadGraph>();
  roads->add_lane(roads->add_node({0, 0, 0}), roads->add_node({0, 0, 70}));
  TrafficSpawner& t = spawner(roads, {-30, 0, 35}, 10);
  t.min_spawn_distance = 0;
  t.despawn_radius = 1000;
  run(20.0);
  const int full = t.live_cars();
  ASSERT_GE(full, 3);
  ASSERT_LT(full, 10);
  const long before = t.placements_tried();
  run(10.0);
  EXPECT_EQ(t.live_cars(), full);
  // Twelve places a step would be 7200; a full road is looked at now and then.
  EXPECT_LT(t.placements_tried() - before, 600);

  // The last car of the queue leaves: its place is taken within a second.
  const traffic::CarState* last = &t.cars().front();
  for (const auto& car : t.cars())
    if (car.object->position().z < last->object->position().z) last = &car;
  engine::destroy(*last->object);
  run(1.0);
  EXPECT_EQ(t.live_cars(), full);
}

}  // namespace
