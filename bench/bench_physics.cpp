// Cost of one fixed physics step of a busy street scene, and of navigation
// baking. Run by hand: build/<dir>/bench/bench_physics
//
//   BM_FixedStep/C/W      one 1/60 s step: the bus on its raycast wheels,
//                         C traffic cars, W walkers with navmesh agents
//   BM_NavBakeCity        full Recast re-bake of the city (no cache)
//   BM_NavFirstPath       first path at a stop after load, tiles baked lazily
//   BM_NavFirstPathCached the same with the tiles in the cache directory

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>
#include <unistd.h>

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

// A city the size of the game's: 400 x 272 m, streets every 100 m with a
// block of buildings between them.
constexpr int kColumns = 4;
constexpr int kRows = 3;
constexpr float kSpacing = 100.0f;
const glm::vec3 kOrigin{-150.0f, 0.0f, -100.0f};

void build_city(Scene& s, bool with_nav, const std::string& cache) {
  auto& physics = s.service<engine::PhysicsWorld>();
  engine::StaticOptions ground;
  ground.layer = engine::kGroundLayer;
  physics.add_static_box({0, -0.5f, 24}, {200, 0.5f, 136}, glm::quat(1, 0, 0, 0), ground);
  engine::NavMeshWorld* nav = nullptr;
  if (with_nav) {
    nav = &s.service<engine::NavMeshWorld>();
    nav->set_cache_directory(cache);
    nav->add_walkable_box({0, -0.25f, 24}, {200, 0.25f, 136});
  }
  for (int c = 0; c + 1 < kColumns; ++c)
    for (int r = 0; r + 1 < kRows; ++r) {
      // Four buildings per block, pavement round them.
      const glm::vec3 block = kOrigin + glm::vec3((c + 0.5f) * kSpacing, 0, (r + 0.5f) * kSpacing);
      for (int q = 0; q < 4; ++q) {
        const glm::vec3 at = block + glm::vec3((q & 1) ? 18.f : -18.f, 0, (q & 2) ? 18.f : -18.f);
        const glm::vec3 half{15.0f, 6.0f + 3.0f * float(q), 15.0f};
        physics.add_static_box(at + glm::vec3(0, half.y, 0), half);
        if (nav) nav->add_obstacle_box(at + glm::vec3(0, half.y, 0), half);
      }
    }
}

traffic::RoadGraph::GridOptions grid() {
  traffic::RoadGraph::GridOptions o;
  o.columns = kColumns;
  o.rows = kRows;
  o.spacing = kSpacing;
  o.origin = kOrigin;
  o.signals = true;
  return o;
}

// Walker homes on the pavements round the junctions, spread over a few
// metres so that hundreds of them do not stand in one another.
glm::vec3 walker_home(int i) {
  const int junction = i % (kColumns * kRows);
  const int c = junction % kColumns, r = junction / kColumns;
  const int k = i / (kColumns * kRows);
  return kOrigin + glm::vec3(c * kSpacing + 10.0f + 1.5f * float(k % 5), 0,
                             r * kSpacing + 10.0f + 1.5f * float((k / 5) % 5) + float(i % 3));
}

void BM_FixedStep(benchmark::State& state) {
  const int cars = int(state.range(0));
  const int walkers = int(state.range(1));
  engine::Runtime rt;
  rt.log().set_echo(false);
  rt.register_scene("Street", [&](Scene& s) {
    build_city(s, true, "");
    GameObject& bus = s.create("KivBus1(Clone)");
    bus.set_position(kOrigin + glm::vec3(kSpacing, 0, kSpacing - 1.75f - 30));
    bus.set_euler_angles({0, 90, 0});
    auto& body = bus.add_component<engine::BoxCollider>();
    body.size = {2.5f, 2.6f, 10.5f};
    body.center = {0, 1.75f, 0};
    bus.add_component<engine::Rigidbody>();
    bus.add_component<vehicle::VehicleController>();
    auto& t = s.create("TrafficSpawner", &bus).add_component<traffic::TrafficSpawner>();
    t.roads = std::make_shared<traffic::RoadGraph>(traffic::RoadGraph::grid(grid()));
    t.car_count = cars;
    for (int i = 0; i < walkers; ++i) {
      GameObject& w = traffic_test::add_strolling_walker(s, "Walker" + std::to_string(i),
                                                         i % 2 ? "Pedestrain" : "FemalePedestrain",
                                                         walker_home(i), 12);
      // As the game's walkers: the bus feels a hit as an event, not a shove.
      auto* rb = w.get_component<engine::Rigidbody>();
      rb->collision_response = false;
      rb->use_gravity = false;
    }
  });
  Scene& s = rt.load_scene_now("Street");
  // Tiles baked up front: the step is measured, not the lazy bake of the
  // tiles the walkers reach first.
  s.service<engine::NavMeshWorld>().bake_all();
  auto* car = s.find("KivBus1(Clone)")->get_component<vehicle::VehicleController>();
  int frame = 0;
  auto drive = [&] {
    car->set_controls(
        vehicle::Controls{0.35f * std::sin(float(frame++) * 0.004f), 0.45f, 0, false});
    rt.step(1.0 / 60.0);
  };
  for (int i = 0; i < 300; ++i) drive();  // traffic spawned, walkers walking
  for (auto _ : state) drive();
  auto* t = s.find_component<traffic::TrafficSpawner>();
  const auto stats = s.service<engine::PhysicsWorld>().stats();
  state.counters["cars"] = t->live_cars();
  state.counters["dynamic"] = stats.dynamic_bodies;
  state.counters["kinematic"] = stats.kinematic_bodies;
  state.counters["manifolds"] = stats.contact_manifolds;
}
BENCHMARK(BM_FixedStep)
    ->ArgsProduct({{16, 64, 128}, {40, 160, 640}})
    ->ArgNames({"cars", "walkers"})
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(2.0);

void BM_NavBakeCity(benchmark::State& state) {
  for (auto _ : state) {
    engine::Runtime rt;
    rt.register_scene("City", [](Scene& s) { build_city(s, true, ""); });
    Scene& s = rt.load_scene_now("City");
    auto& nav = s.service<engine::NavMeshWorld>();
    nav.bake_all();
    state.counters["tiles"] = nav.tile_count();
    state.counters["ms_per_tile"] = nav.stats().bake_ms / std::max(1, nav.stats().tiles_baked);
  }
}
BENCHMARK(BM_NavBakeCity)->Unit(benchmark::kMillisecond)->Iterations(3);

// Load plus the first path a boarding passenger asks for at a stop.
void first_path(benchmark::State& state, const std::string& cache) {
  for (auto _ : state) {
    engine::Runtime rt;
    rt.register_scene("City", [&](Scene& s) { build_city(s, true, cache); });
    Scene& s = rt.load_scene_now("City");
    auto& nav = s.service<engine::NavMeshWorld>();
    const glm::vec3 stop = kOrigin + glm::vec3(kSpacing + 30, 0, kSpacing + 9);
    auto path = nav.find_path(stop + glm::vec3(-12, 0, 1), stop + glm::vec3(0, 1.2f, -2));
    benchmark::DoNotOptimize(path);
    state.counters["tiles"] = nav.tile_count();
    state.counters["baked"] = nav.stats().tiles_baked;
    state.counters["cached"] = nav.stats().tiles_from_cache;
  }
}

void BM_NavFirstPath(benchmark::State& state) {
  first_path(state, "");
}
BENCHMARK(BM_NavFirstPath)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_NavFirstPathCached(benchmark::State& state) {
  const auto dir =
      std::filesystem::temp_directory_path() / ("kerbside-bench-nav-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  {
    engine::Runtime rt;
    rt.register_scene("City", [&](Scene& s) { build_city(s, true, dir.string()); });
    rt.load_scene_now("City").service<engine::NavMeshWorld>().bake_all();
  }
  first_path(state, dir.string());
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_NavFirstPathCached)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
