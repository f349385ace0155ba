/*
 * Turns the driver's controls into steering, engine force and braking for four ray-cast wheels.
 * FixedUpdate() does the work: it rebuilds the wheels if the stats, the road grip or the Rigidbody
 * have changed, picks and clamps the controls, then sets forces wheel by wheel and adds air drag
 * to the body. The smoothed steering and the reversing flag carry over from step to step. Wheels
 * are attached there, not in OnEnable(), so a newly enabled vehicle has none until its next fixed
 * step.
 */
#include "packages/vehicle/vehicle_controller.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.hpp"
#include "engine/core/runtime.hpp"
#include "engine/physics/physics.hpp"
#include "engine/physics/raycast_vehicle.hpp"

namespace vehicle {

namespace {

constexpr float kGravity = 9.81f;
constexpr float kPi = 3.14159265358979f;

// Stops exactly at the target instead of overshooting: 0.9 towards 1 with a step of 0.2 gives 1.
// The step must not be negative.
float move_toward(float from, float to, float step) {
  if (from < to) return std::min(from + step, to);
  return std::max(from - step, to);
}

}  // namespace

float road_grip_in_rain(float rain) {
  return 1.0f - 0.3f * std::clamp(rain, 0.0f, 1.0f);
}

struct VehicleController::Impl {
  engine::RaycastVehicle wheels;
};

VehicleController::VehicleController() : impl_(std::make_unique<Impl>()) {}
// Defined here because unique_ptr needs the complete Impl to delete it, and the header only
// declares it.
VehicleController::~VehicleController() = default;

// The values are kept as given and reused each step until replaced; FixedUpdate() clamps them.
void VehicleController::set_controls(const Controls& controls) {
  requested_ = controls;
  read_engine_input_ = false;
}

void VehicleController::use_engine_input() {
  read_engine_input_ = true;
}

float VehicleController::speed() const {
  const auto* rb = game_object().get_component<engine::Rigidbody>();
  return rb ? rb->speed() : 0.0f;
}

float VehicleController::forward_speed() const {
  const auto* rb = game_object().get_component<engine::Rigidbody>();
  return rb ? glm::dot(rb->velocity(), game_object().forward()) : 0.0f;
}

// Wheel 0 speaks for both front wheels, since FixedUpdate() gives 0 and 1 the same angle.
float VehicleController::steer_angle() const {
  return impl_->wheels.steering(0) * 180.0f / kPi;
}

bool VehicleController::on_ground() const {
  return impl_->wheels.any_wheel_in_contact();
}

std::vector<WheelPose> VehicleController::wheel_poses() const {
  std::vector<WheelPose> out;
  for (int i = 0; i < impl_->wheels.wheel_count(); ++i) {
    const engine::WheelState w = impl_->wheels.wheel(i);
    WheelPose p;
    p.position = w.position;
    p.rotation = w.rotation;
    p.front = w.front;
    p.touching = w.in_contact;
    out.push_back(p);
  }
  return out;
}

void VehicleController::OnEnable() {
  if (auto* rb = game_object().get_component<engine::Rigidbody>()) {
    rb->mass = stats.mass;
    rb->center_of_mass = stats.center_of_mass;
  }
}

void VehicleController::OnDisable() {
  teardown();
}
void VehicleController::OnDestroy() {
  teardown();
}

// Can run several times in a row, as when disabling is followed by destruction, so detaching must
// tolerate having no wheels attached.
void VehicleController::teardown() {
  impl_->wheels.detach();
}

void VehicleController::build() {
  auto* rb = game_object().get_component<engine::Rigidbody>();
  if (!rb) {
    engine::warn_once("vehicle-no-body:" + game_object().name(),
                      "vehicle " + game_object().name() + " has no Rigidbody");
    return;
  }
  // FixedUpdate() compares against these copies; without them it would rebuild the wheels every
  // step.
  built_stats_ = stats;
  built_road_grip_ = road_grip;
  const VehicleStats& s = stats;
  engine::SuspensionSetup suspension;
  suspension.stiffness = s.suspension_stiffness;
  suspension.compression = s.suspension_compression;
  suspension.relaxation = s.suspension_relaxation;
  suspension.travel = s.suspension_travel;
  suspension.friction_slip = s.tyre_grip * std::clamp(road_grip, 0.05f, 1.0f);
  // Bullet's default (6000 N) would leave a bus sitting on its bump stops.
  suspension.max_force = s.mass * kGravity * 2.0f;

  // Hubs sit where the loaded springs put the object's origin on the road.
  const float sag = kGravity / (4.0f * std::max(1.0f, s.suspension_stiffness));
  // With the default stats the sag is 9.81 / 120, about 0.08, so the hubs sit at 0.5 + 0.27 = 0.77
  // above the origin.
  const float hub_y = s.wheel_radius + std::max(0.05f, s.suspension_rest - sag);
  const float half_track = 0.5f * s.track;
  const float front_z = s.wheel_base_offset + 0.5f * s.wheel_base;
  const float rear_z = s.wheel_base_offset - 0.5f * s.wheel_base;
  // The order matters: FixedUpdate() steers wheels 0 and 1 and puts the handbrake on 2 and 3.
  const glm::vec3 hubs[4] = {{-half_track, hub_y, front_z},
                             {half_track, hub_y, front_z},
                             {-half_track, hub_y, rear_z},
                             {half_track, hub_y, rear_z}};
  std::vector<engine::WheelSetup> wheels;
  for (int i = 0; i < 4; ++i) {
    engine::WheelSetup w;
    w.hub = hubs[i];
    w.rest_length = s.suspension_rest;
    w.radius = s.wheel_radius;
    w.front = i < 2;
    w.roll_influence = s.roll_influence;
    wheels.push_back(w);
  }
  impl_->wheels.attach(*rb, suspension, wheels);
}

void VehicleController::FixedUpdate() {
  auto* rb = game_object().get_component<engine::Rigidbody>();
  if (!rb) return;
  engine::RaycastVehicle& v = impl_->wheels;
  if ((!(stats == built_stats_) || road_grip != built_road_grip_) && v.attached()) {
    // New stats: new mass, centre of mass and wheels.
    teardown();
    rb->mass = stats.mass;
    rb->center_of_mass = stats.center_of_mass;
  }
  // Catches the first step, the teardown just above and a Rigidbody that has been swapped for
  // another.
  if (!v.attached_to(*rb)) {
    teardown();
    build();
  }
  if (!v.attached()) return;

  const VehicleStats& s = stats;
  const float dt = float(engine::Runtime::kFixedStep);
  Controls c;
  if (player_control)
    c = read_engine_input_ ? from_drive_axes(engine::input().drive()) : requested_;
  c.steer = std::clamp(c.steer, -1.0f, 1.0f);
  c.throttle = std::clamp(c.throttle, 0.0f, 1.0f);
  c.brake = std::clamp(c.brake, 0.0f, 1.0f);
  applied_ = c;

  const float fwd = forward_speed();
  const float pace = std::clamp(std::abs(fwd) / std::max(1.0f, s.max_speed), 0.0f, 1.0f);

  // Steering: the wheel turns at a finite rate, less far at speed.
  steer_ = move_toward(steer_, c.steer, s.steer_rate * dt);
  // The lock shrinks linearly with speed in either direction: at half of max_speed the defaults
  // give 34 - 12.5 = 21.5 degrees.
  const float lock =
      (s.max_steer_deg + (s.top_speed_steer_deg - s.max_steer_deg) * pace) * kPi / 180.0f;
  v.set_steering(0, steer_ * lock);
  v.set_steering(1, steer_ * lock);

  float drive = 0.0f;       // N, split over the driven wheels
  float brake = 0.0f;       // N over all wheels
  float rear_brake = 0.0f;  // N over the rear wheels (handbrake)
  const float weight = s.mass * kGravity;
  if (!player_control) {
    brake = s.brake_force;
    reversing_ = false;
  } else {
    const bool go = c.throttle > 0.02f;
    const bool stop = c.brake > 0.02f;
    // Once the bus rolls forward again, the brake pedal must brake instead of driving backwards.
    if (reversing_ && fwd > 0.5f) reversing_ = false;
    if (go && !stop) {
      if (fwd < -0.5f) {
        brake = s.brake_force * c.throttle;  // stop the reverse first
      } else {
        reversing_ = false;
        // Engine force fades over the last fifth of the speed range: with max_speed 25 it is full
        // up to 20, half at 22.5 and zero at 25.
        const float taper = std::clamp((s.max_speed - fwd) / (0.2f * s.max_speed), 0.0f, 1.0f);
        drive = s.engine_force * c.throttle * taper;
      }
    } else if (stop && !go) {
      if (fwd > 0.5f && !reversing_) {
        brake = s.brake_force * c.brake;
      } else {
        // Braking from a standstill reverses.
        reversing_ = true;
        const float back = std::max(0.0f, -fwd);
        // Same fade over the last 30%: with reverse_speed 6, full up to 4.2 and half at 5.1.
        const float taper =
            std::clamp((s.reverse_speed - back) / (0.3f * s.reverse_speed), 0.0f, 1.0f);
        drive = -0.6f * s.engine_force * c.brake * taper;
      }
    } else if (go && stop) {
      brake = s.brake_force * std::max(c.throttle, c.brake);
    } else {
      // Coasting drag is applied as braking, so it opposes motion both ways. At 10 units per
      // second the defaults give about 1324 + 3150 N.
      brake = s.rolling_resistance * weight + s.engine_braking * s.mass * std::abs(fwd);
    }
    if (c.handbrake) rear_brake = 0.5f * s.brake_force;
  }
  // A wet road lets the brakes stop the bus only so hard.
  const float grip = std::clamp(road_grip, 0.05f, 1.0f);
  // A cap, not a scale: at grip 0.7 the default limit is 49000 N, so half pedal (35000 N) passes
  // unchanged while full pedal is cut.
  brake = std::min(brake, s.brake_force * grip);
  rear_brake = std::min(rear_brake, 0.5f * s.brake_force * grip);

  const int driven_first = s.all_wheel_drive ? 0 : 2;
  const int driven = 4 - driven_first;
  for (int i = 0; i < 4; ++i) {
    const bool is_driven = i >= driven_first;
    // The handbrake cuts the drive, so the engine never pulls against it.
    v.set_engine_force(i, is_driven && rear_brake == 0.0f ? drive / float(driven) : 0.0f);
    float b = brake / 4.0f;
    if (i >= 2) b += rear_brake / 2.0f;
    if (drive != 0.0f && is_driven && rear_brake == 0.0f) b = 0.0f;
    v.set_brake(i, b);
  }

  // Air drag grows with the square of speed.
  const glm::vec3 vel = rb->velocity();
  const float sp = glm::length(vel);
  if (sp > 0.1f && s.air_drag > 0.0f) rb->add_force(-vel * sp * s.air_drag);
}

}  // namespace vehicle
