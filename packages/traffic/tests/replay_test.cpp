// The whole moving scene (bus, traffic, walkers on the navmesh) replays
// exactly from a seed.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/game_object.hpp"
#include "engine/core/runtime.hpp"
#include "engine/nav/nav_mesh.hpp"
#include "engine/nav/nav_mesh_agent.hpp"
#include "engine/physics/physics.hpp"
#include "packages/traffic/traffic_spawner.hpp"
#include "packages/vehicle/vehicle_controller.hpp"

#include "packages/traffic/tests/strolling_walker.hpp"

namespace {

using engine::GameObject;
using engine::Scene;

// Strolls to a random spot nearby whenever it has arrived.
struct Pose {
  // Holds where one object ended up and compares floats exactly, with no tolerance, so even a tiny
  // drift between two runs makes the poses unequal.
  glm::vec3 p;
  glm::quat r;
  bool operator==(const Pose& o) const { return p == o.p && r == o.r; }
};

// Builds a fresh runtime and scene on each call, so no state passes from one run to the next
// except the seed. The poses come back in the order of s.objects(), so comparing two results also
// compares the order of the objects.
std::vector<Pose> replay(std::uint64_t seed, int* cars_out = nullptr, float* bus_travel = nullptr) {
  engine::Runtime rt;
  // Seeding comes before the scene loads, because the spawner's Start seeds its own generator from
  // a draw on the engine's.
  rt.random().seed(seed);
  rt.register_scene("City", [](Scene& s) {
    engine::StaticOptions road;
    road.layer = engine::kGroundLayer;
    auto& physics = s.service<engine::PhysicsWorld>();
    physics.add_static_box({0, -0.5f, 0}, {300, 0.5f, 300}, glm::quat(1, 0, 0, 0), road);
    auto& nav = s.service<engine::NavMeshWorld>();
    nav.set_cache_directory("");
    nav.add_walkable_box({0, -0.25f, 0}, {60, 0.25f, 60});
    // The same box goes to the navmesh as an obstacle and to physics as a solid; keep the two in
    // step.
    nav.add_obstacle_box({30, 5, 30}, {12, 5, 12});
    physics.add_static_box({30, 5, 30}, {12, 5, 12});

    GameObject& bus = s.create("KivBus1(Clone)");
    // The southern row of the grid lies at z = -90 and its eastbound lane 1.75 further out, so the
    // bus starts in lane, turned 90 degrees to face +x.
    bus.set_position({0, 0, -1.75f - 90});
    bus.set_euler_angles({0, 90, 0});
    auto& body = bus.add_component<engine::BoxCollider>();
    body.size = {2.5f, 2.6f, 10.5f};
    body.center = {0, 1.75f, 0};
    bus.add_component<engine::Rigidbody>();
    bus.add_component<vehicle::VehicleController>();

    GameObject& spawner = s.create("TrafficSpawner", &bus);
    auto& t = spawner.add_component<traffic::TrafficSpawner>();
    traffic::RoadGraph::GridOptions o;
    o.columns = 3;
    o.rows = 3;
    o.spacing = 90;
    o.origin = {-90, 0, -90};
    t.roads = std::make_shared<traffic::RoadGraph>(traffic::RoadGraph::grid(o));
    t.car_count = 8;
    t.spawn_radius = 120;

    for (int i = 0; i < 10; ++i) {
      // Two rows of five walkers: i = 7 gives x = 2 * 6 - 12 = 0 and z = 1 * 8 - 20 = -12.
      traffic_test::add_strolling_walker(s, "Walker" + std::to_string(i), "Pedestrain",
                                         {float(i % 5) * 6 - 12, 0, float(i / 5) * 8 - 20}, 15);
    }
  });
  Scene& s = rt.load_scene_now("City");
  GameObject* bus = s.find("KivBus1(Clone)");
  auto* car = bus->get_component<vehicle::VehicleController>();
  const glm::vec3 start = bus->position();
  // 900 steps of 1/60 s make 15 s of driving with constant steering and throttle.
  for (int i = 0; i < 15 * 60; ++i) {
    car->set_controls(vehicle::Controls{0.4f, 0.5f, 0.0f, false});
    rt.step(1.0 / 60.0);
  }
  if (cars_out) *cars_out = s.find_component<traffic::TrafficSpawner>()->live_cars();
  // This is the straight line from start to end, not the length of the curved path.
  if (bus_travel) *bus_travel = glm::length(bus->position() - start);
  std::vector<Pose> poses;
  for (auto& o : s.objects()) poses.push_back(Pose{o->position(), o->rotation()});
  return poses;
}

TEST(Replay, TwoRunsWithOneSeedEndInIdenticalPoses) {
  int cars = 0;
  float travel = 0.0f;
  const auto a = replay(7, &cars, &travel);
  const auto b = replay(7);
  ASSERT_EQ(a.size(), b.size());
  EXPECT_TRUE(a == b);
  EXPECT_EQ(cars, 8);
  EXPECT_GT(travel, 60.0f);
  // Another seed sends the traffic and the walkers elsewhere.
  const auto c = replay(8);
  EXPECT_FALSE(a == c);
}

}  // namespace
