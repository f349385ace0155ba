#pragma once
// Bus driving physics on the engine's raycast vehicle.
//
// Put it on the bus object next to a Rigidbody and a collider for the body.
// `stats` may be changed at any time; the wheels are rebuilt at the next step.
// The object's origin is at road level when the bus stands on its wheels;
// the body collider should start above the ground clearance (the wheels are
// rays, not shapes). On enabling, the controller sets the Rigidbody's mass
// and centre of mass from `stats`.
//
// Input: with player_control on, each fixed step uses either the engine's
// sampled drive axes (engine::input().drive(), the default) or, once
// set_controls() has been called, the controls set there (tests, the
// automated driver). With player_control off it ignores input and holds the
// bus still on its brakes. Braking from a standstill reverses.
// World: y up, +z forward, +x right; speeds in world units per second.

#include <memory>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/component.hpp"
#include "packages/vehicle/controls.hpp"

namespace vehicle {

struct VehicleStats {
  float mass = 9000.0f;              // kg
  float engine_force = 45000.0f;     // N at the driven wheels, full throttle
  float brake_force = 70000.0f;      // N over all wheels, full brake
  float max_speed = 25.0f;           // units per second, forward
  float reverse_speed = 6.0f;        // units per second
  float max_steer_deg = 34.0f;       // at walking pace
  float top_speed_steer_deg = 9.0f;  // at max_speed
  float steer_rate = 3.0f;           // full locks per second the wheel turns
  float wheel_base = 6.2f;           // front to rear axle
  float wheel_base_offset = 0.0f;    // axles' midpoint along z
  float track = 2.2f;                // left to right wheel
  float wheel_radius = 0.5f;
  float suspension_rest = 0.35f;       // unloaded length
  float suspension_stiffness = 30.0f;  // per unit of mass
  float suspension_compression = 3.5f;
  float suspension_relaxation = 5.0f;
  float suspension_travel = 0.3f;  // most it compresses
  float tyre_grip = 1.8f;          // friction slip
  float roll_influence = 0.08f;    // <1 damps roll in corners
  glm::vec3 center_of_mass{0.0f, 0.75f, 0.0f};
  // Off the throttle the bus slows by itself: rolling resistance (a fraction
  // of its weight) and the engine dragging in gear (a deceleration growing
  // with speed, (u/s^2) per (u/s)). With the drag below, 50 km/h falls to
  // about 30 in 10 s on the flat. Under throttle both are already inside the
  // net engine_force.
  float rolling_resistance = 0.015f;
  float engine_braking = 0.035f;
  float air_drag = 3.0f;         // N per (u/s)^2
  bool all_wheel_drive = false;  // else rear-wheel drive

  bool operator==(const VehicleStats&) const = default;
};

// How well a road holds the tyres as it gets wet: 1 on a dry road, down to
// about 0.7 in a downpour (`rain` 0 dry .. 1), as wet asphalt grips.
float road_grip_in_rain(float rain);

// A wheel as the renderer wants it.
struct WheelPose {
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  bool front = false;
  bool touching = false;
};

class VehicleController : public engine::Component {
 public:
  VehicleController();
  ~VehicleController() override;

  VehicleStats stats;
  // Off: the vehicle ignores input and holds still on its brakes.
  bool player_control = true;
  // The road under the tyres, 1 dry and less when wet: it scales the tyres'
  // sideways grip and caps how hard the brakes may stop the bus (the brakes
  // hold the wheels at the edge of the grip the road gives, so a light
  // touch is the same wet or dry but a full stop takes longer).
  float road_grip = 1.0f;

  // Takes over from the engine input until use_engine_input() is called.
  void set_controls(const Controls& controls);
  void use_engine_input();
  bool reads_engine_input() const { return read_engine_input_; }
  // The controls in effect at the last fixed step (zero without player control).
  const Controls& controls() const { return applied_; }

  // Length of the body's velocity, units per second.
  float speed() const;
  // Velocity along the bus's forward axis (negative when reversing).
  float forward_speed() const;
  bool reversing() const { return reversing_; }
  // Current front-wheel angle, degrees (positive turns right).
  float steer_angle() const;
  std::vector<WheelPose> wheel_poses() const;
  bool on_ground() const;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void FixedUpdate() override;

 private:
  struct Impl;
  void build();
  void teardown();

  std::unique_ptr<Impl> impl_;
  VehicleStats built_stats_;
  float built_road_grip_ = 1.0f;
  Controls requested_;
  Controls applied_;
  bool read_engine_input_ = true;
  bool reversing_ = false;
  float steer_ = 0.0f;  // smoothed -1..1
};

}  // namespace vehicle
