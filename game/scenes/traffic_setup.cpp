/*
 * Turns the city's road data into the network that traffic cars drive on, and builds the object
 * that spawns them. Signals come first, then a start node, an end node and a lane for each city
 * lane, and last the connectors from arriving ends to leaving starts. The spawner takes the
 * finished network, a car count for the chosen level and a callback that builds one car.
 */
#include "game/scenes/traffic_setup.hpp"

#include <cmath>
#include <map>

#include "engine/anim/animator.hpp"
#include "engine/core/runtime.hpp"
#include "engine/physics/physics.hpp"
#include "game/content/road_graph.hpp"
#include "game/scenery/level_traffic.hpp"
#include "game/scenery/traffic_light_system.hpp"
#include "game/scenes/build_kit.hpp"
#include "game/scenes/looks.hpp"
#include "game/state/game_manager.hpp"
#include "packages/traffic/road_graph.hpp"
#include "packages/traffic/traffic_spawner.hpp"

namespace scenes {
namespace {

engine::GameObject& build_car(engine::Scene& scene, int variant, const glm::vec3& size) {
  auto& car = scene.create("TrafficCar");
  build_car_look(scene, car, variant, size);
  // The renderer turns the wheels after the animator's object.
  car.add_component<engine::Animator>();
  auto& box = car.add_component<engine::BoxCollider>();
  box.size = size;
  // Half the height up, so the box stands on the car's origin: a height of 1.5 gives a centre at
  // 0.75.
  box.center = {0, size.y * 0.5f, 0};
  car.add_component<engine::Rigidbody>().mass = 1200.0f;
  return car;
}

}  // namespace

std::shared_ptr<traffic::RoadGraph> traffic_roads(engine::Scene& scene, const content::Content& c) {
  const content::RoadGraph graph(c.city.roads);
  auto roads = std::make_shared<traffic::RoadGraph>();
  const float offset =
      c.city.roads.lane_width * 0.5f;  // the inner lane: the kerb lane is the buses'
  // Lanes stop one unit outside the edge of the crossing road, which leaves the junction itself to
  // the connectors.
  const float junction = c.city.roads.half_width() + 1.0f;
  const float speed = c.city.roads.speed_limit * 0.85f;

  // Two signals per junction with lights: one for the roads along z, one along x.
  std::map<int, std::pair<int, int>> signals;
  for (const auto& group : c.city.traffic_lights) {
    const int node = graph.node_index(group.node);
    if (node < 0) continue;
    const int z_axis = roads->add_signal();
    const int x_axis = roads->add_signal();
    signals[node] = {z_axis, x_axis};
    // The lights object is built with the city; read it by name when asked.
    engine::GameObject* lights = scene.find(group.name, true);
    engine::Ref<TrafficLightSystem> cycle =
        lights ? lights->get_component<TrafficLightSystem>() : nullptr;
    // Sets 0, 1, 4 and 5 let the z roads go, the others the x roads.
    roads->signals[static_cast<std::size_t>(z_axis)].is_red = [cycle] {
      // Integer halving pairs the sets: 2 and 3 give 1, 6 and 7 give 3, both odd, so z is red.
      // Without a cycle neither axis reports red.
      return cycle && (cycle->current() / 2) % 2 != 0;
    };
    roads->signals[static_cast<std::size_t>(x_axis)].is_red = [cycle] {
      return cycle && (cycle->current() / 2) % 2 == 0;
    };
  }

  // Node ids by lane index. Both lists are filled before any connector is added, because a
  // connector may lead to a lane that comes later.
  std::vector<int> start(graph.lanes().size()), end(graph.lanes().size());
  for (std::size_t i = 0; i < graph.lanes().size(); ++i) {
    const auto& l = graph.lanes()[i];
    // The direction turned a quarter in the (x, z) plan: a lane heading (0, 1) shifts towards (1,
    // 0), and its opposite lane shifts the other way.
    const glm::vec2 right{l.dir.y, -l.dir.x};
    const glm::vec2 a =
        graph.nodes()[static_cast<std::size_t>(l.from)] + l.dir * junction + right * offset;
    const glm::vec2 b =
        graph.nodes()[static_cast<std::size_t>(l.to)] - l.dir * junction + right * offset;
    start[i] = roads->add_node({a.x, 0.0f, a.y});
    end[i] = roads->add_node({b.x, 0.0f, b.y});
    int signal = -1;
    // Only the junction a lane runs into can stop it; with no lights there, the signal stays -1.
    if (auto s = signals.find(l.to); s != signals.end())
      signal = std::fabs(l.dir.y) > std::fabs(l.dir.x) ? s->second.first : s->second.second;
    roads->add_lane(start[i], end[i], speed, c.city.roads.lane_width, signal);
  }
  // Through each junction, from every arriving lane to every leaving one but
  // its own way back (which is taken only where nothing else leaves).
  for (std::size_t n = 0; n < graph.nodes().size(); ++n) {
    for (std::size_t in = 0; in < graph.lanes().size(); ++in) {
      const auto& arriving = graph.lanes()[in];
      if (arriving.to != static_cast<int>(n)) continue;
      int joined = 0;
      for (int out : graph.out_lanes(static_cast<int>(n))) {
        if (out == arriving.reverse) continue;
        // With a speed limit of 10, a lane runs at 8.5, a connector at 4.675 and the turn back at
        // 2.975.
        roads->add_lane(end[in], start[static_cast<std::size_t>(out)], speed * 0.55f,
                        c.city.roads.lane_width);
        ++joined;
      }
      if (joined == 0 && arriving.reverse >= 0)
        roads->add_lane(end[in], start[static_cast<std::size_t>(arriving.reverse)], speed * 0.35f,
                        c.city.roads.lane_width);
    }
  }
  return roads;
}

engine::GameObject& build_traffic_spawner(engine::Scene& scene, const content::Content& c) {
  auto& object = scene.create("TrafficSpawner");
  auto& spawner = object.add_component<traffic::TrafficSpawner>();
  spawner.roads = traffic_roads(scene, c);
  spawner.spawn_radius = c.city.traffic.spawn_radius;
  spawner.despawn_radius = c.city.traffic.despawn_radius;
  // A negative level wraps to a huge unsigned value, fails the range test and gets the city-wide
  // count.
  const auto level = static_cast<std::size_t>(GameManager::Instance().mission_no);
  spawner.car_count = level < c.levels.size() ? c.levels[level].traffic_cars : c.city.traffic.cars;
  const glm::vec3 size = spawner.car_size;
  // The size is copied in because the spawner keeps the builder after this function returns; a
  // later change to car_size doesn't reach it.
  spawner.car_builder = [size](engine::Scene& s, int variant) -> engine::GameObject& {
    return build_car(s, variant, size);
  };
  auto& follow = object.add_component<LevelTraffic>();
  follow.spawner = &spawner;
  follow.fallback = c.city.traffic.cars;
  for (const auto& l : c.levels) follow.cars_by_level.push_back(l.traffic_cars);
  return object;
}

}  // namespace scenes
