#pragma once
// AI traffic around a spawner object: keeps `car_count` cars driving the
// lanes of a road graph within `spawn_radius` of the spawner, and takes away
// the ones that fall behind beyond `despawn_radius`. Make the spawner a child
// of the bus and the traffic follows the bus through the city.
//
// Cars are tagged "TrafficCar" and are dynamic rigid bodies (1.2 t by
// default) steered by setting their velocity: they keep their distance,
// brake for anything ahead (the bus included), stop at red signals and turn
// at junctions. A car shoved by a collision is left to physics for a moment,
// then finds its lane again (or is recycled if it was knocked off the road).
// Cars ride on physics layer kTrafficLayer, which does not meet the ground
// layer: they hold their height themselves.

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/component.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/ref.hpp"
#include "packages/traffic/road_graph.hpp"

namespace engine {
class Rigidbody;
}

namespace traffic {

constexpr int kTrafficLayer = 8;
constexpr const char* kTrafficCarTag = "TrafficCar";
// Seconds two cars stand nose to nose before one of them takes the way.
constexpr float kGridlockWait = 3.0f;

// One car's driving state, readable for tests and the HUD.
struct CarState {
  engine::Ref<engine::GameObject> object;
  int lane = -1;
  int next_lane = -1;
  float speed = 0.0f;    // commanded, units per second
  float knocked = 0.0f;  // seconds left under physics' control
  bool stopped_for_signal = false;
  bool yielding = false;      // holding back for a vehicle pulling out
  float waited = 0.0f;        // seconds standing for something other than a signal
  glm::vec3 commanded{0.0f};  // last velocity set
};

// A vehicle asking to pull out into the lanes beside it (a bus leaving a
// stop with its indicator on). Cars coming up behind it in those lanes hold
// back short of its tail while they can still stop in comfort; a car already
// alongside, or too close to stop, drives on.
struct PullOut {
  engine::Ref<engine::GameObject> vehicle;
  int side = 0;          // -1 into the lanes on its left, +1 on its right, 0 none
  float length = 12.0f;  // the vehicle's, bumper to bumper
  float width = 2.5f;
  float reach = 60.0f;  // how far behind its tail cars are held
  // How far beside it the lanes it pulls into run (from its own centre
  // line): the next lane over and the one beyond.
  float lanes_wide = 9.0f;
  bool active() const { return side != 0 && vehicle; }
};

class TrafficSpawner : public engine::Component {
 public:
  std::shared_ptr<RoadGraph> roads;
  int car_count = 16;
  float spawn_radius = 140.0f;
  float min_spawn_distance = 45.0f;  // new cars appear out of the player's way
  float despawn_radius = 180.0f;
  // A registered object template for cars; empty: car_builder, else a box car.
  std::string car_template;
  std::function<engine::GameObject&(engine::Scene&, int variant)> car_builder;
  float car_mass = 1200.0f;
  glm::vec3 car_size{1.9f, 1.5f, 4.4f};  // the default car's collider
  float acceleration = 2.5f;             // units per second squared
  float braking = 6.0f;
  float standstill_gap = 2.5f;  // bumper to bumper when queued
  // Set by whoever owns the vehicle, every step it wants to pull out; side 0
  // (or a gone vehicle) lets the traffic go.
  PullOut pull_out;

  const std::vector<CarState>& cars() const { return cars_; }
  int live_cars() const;
  // Places tried for new cars since the start (each costs a look round for
  // room on the road).
  long placements_tried() const { return placements_tried_; }

  void Start() override;
  void FixedUpdate() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  engine::GameObject* make_car();
  // False when no car was placed; `crowded` then tells whether places in
  // reach were tried and all taken (rather than none in reach drawn).
  bool spawn_one(bool initial, bool* crowded = nullptr);
  void drive(CarState& car, float dt);
  void recycle(CarState& car);
  float obstacle_ahead(const CarState& car, const glm::vec3& pos, const glm::vec3& heading,
                       float reach);
  int choose_next(int lane);
  // How far the car may still go before the vehicle pulling out, or
  // infinity when it does not have to give way to it.
  float give_way_distance(const glm::vec3& pos, const glm::vec3& heading, float speed) const;

  std::vector<CarState> cars_;
  std::vector<engine::Ref<engine::GameObject>> pool_;
  std::vector<int> nearby_lanes_;
  glm::vec3 nearby_centre_{1e30f};
  std::mt19937 rng_;
  bool started_ = false;
  int built_ = 0;
  long placements_tried_ = 0;
  int spawn_wait_ = 0;     // steps until the next look for room
  int spawn_backoff_ = 0;  // steps to wait after the next failed look
};

}  // namespace traffic
