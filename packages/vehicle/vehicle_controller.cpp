/*
 * Turns steer, throttle and brake into forces on a Bullet raycast vehicle. Each FixedUpdate picks
 * the input source, then sets steering, engine force and brake on the wheels; a hook run before
 * the physics step lets the vehicle cast its wheel rays and push the chassis. The vehicle is built
 * on demand in FixedUpdate, and built again when the Rigidbody has another Bullet body or the
 * stats have changed. Vehicle, ray caster and hook refer to each other by raw pointer, so teardown
 * has to take them apart in order.
 */
#include "packages/vehicle/vehicle_controller.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.hpp"
#include "engine/core/runtime.hpp"
#include "engine/physics/bullet_access.hpp"
#include "engine/physics/physics.hpp"

namespace vehicle {

using engine::physics_detail::Kind;
using engine::physics_detail::proxy_of;
using engine::physics_detail::to_bt;
using engine::physics_detail::to_glm;

namespace {

constexpr float kGravity = 9.81f;
constexpr float kPi = 3.14159265358979f;

// Wheel rays see the road and solid things, never the bus itself, triggers
// or kinematic walkers (a bus does not climb over people).
class WheelRaycaster : public btVehicleRaycaster {
 public:
  WheelRaycaster(btDynamicsWorld& world, const btCollisionObject* chassis)
      : world_(world), chassis_(chassis) {}

  // Bullet takes a non-null return as contact; the pointer is the body hit, and the result fields
  // are filled only in that case.
  void* castRay(const btVector3& from, const btVector3& to,
                btVehicleRaycasterResult& result) override {
    const btCollisionObject* self = chassis_;
    const std::function<bool(const btCollisionObject&)> accept =
        [self](const btCollisionObject& o) {
          if (&o == self || !o.hasContactResponse()) return false;
          const auto* p = proxy_of(&o);
          if (p && (p->kind == Kind::Trigger || p->kind == Kind::Kinematic)) return false;
          return btRigidBody::upcast(&o) != nullptr;
        };
    engine::physics_detail::RayHit hit;
    if (!engine::physics_detail::ray_test(world_, from, to, accept, hit)) return nullptr;
    result.m_hitPointInWorld = hit.point;
    result.m_hitNormalInWorld = hit.normal;
    result.m_distFraction = hit.fraction;
    return const_cast<btCollisionObject*>(hit.object);
  }

 private:
  btDynamicsWorld& world_;
  const btCollisionObject* chassis_;
};

// Stops at the target instead of passing it: from 0.95 toward 1 by 0.1 gives 1, not 1.05.
float move_toward(float from, float to, float step) {
  if (from < to) return std::min(from + step, to);
  return std::max(from - step, to);
}

}  // namespace

// Members are destroyed from the last to the first, so the vehicle goes before the ray caster it
// points to. The world and chassis are borrowed, not owned.
struct VehicleController::Impl {
  engine::PhysicsWorld* world = nullptr;
  btRigidBody* chassis = nullptr;
  std::unique_ptr<WheelRaycaster> raycaster;
  std::unique_ptr<btRaycastVehicle> vehicle;
  btRaycastVehicle::btVehicleTuning tuning;
  int hook = 0;
};

VehicleController::VehicleController() : impl_(std::make_unique<Impl>()) {}
VehicleController::~VehicleController() = default;

// Kept until the next call, so callers need not repeat it every step; it also takes over from the
// engine's input.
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

// Signed, unlike speed(): negative when rolling back, which FixedUpdate uses to tell braking from
// reversing.
float VehicleController::forward_speed() const {
  const auto* rb = game_object().get_component<engine::Rigidbody>();
  return rb ? glm::dot(rb->velocity(), game_object().forward()) : 0.0f;
}

// The angle the front wheels are set to now, in degrees and positive to the right, not the one
// asked for; zero until the vehicle is built.
float VehicleController::steer_angle() const {
  if (!impl_->vehicle || impl_->vehicle->getNumWheels() == 0) return 0.0f;
  return float(impl_->vehicle->getSteeringValue(0)) * 180.0f / kPi;
}

bool VehicleController::on_ground() const {
  if (!impl_->vehicle) return false;
  for (int i = 0; i < impl_->vehicle->getNumWheels(); ++i)
    if (impl_->vehicle->getWheelInfo(i).m_raycastInfo.m_isInContact) return true;
  return false;
}

std::vector<WheelPose> VehicleController::wheel_poses() const {
  std::vector<WheelPose> out;
  btRaycastVehicle* v = impl_->vehicle.get();
  if (!v) return out;
  for (int i = 0; i < v->getNumWheels(); ++i) {
    v->updateWheelTransform(i, true);
    const btWheelInfo& w = v->getWheelInfo(i);
    WheelPose p;
    p.position = to_glm(w.m_worldTransform.getOrigin());
    p.rotation = to_glm(w.m_worldTransform.getRotation());
    p.front = w.m_bIsFrontWheel;
    p.touching = w.m_raycastInfo.m_isInContact;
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

// The hook holds a raw pointer to the vehicle, so it goes first, or the next step would call a
// deleted object. A second call does nothing. steer_ and reversing_ are left alone, so a rebuild
// while driving does not centre the wheel.
void VehicleController::teardown() {
  if (impl_->hook && impl_->world) impl_->world->remove_pre_step_hook(impl_->hook);
  impl_->hook = 0;
  impl_->vehicle.reset();
  impl_->raycaster.reset();
  impl_->chassis = nullptr;
  impl_->world = nullptr;
}

// Leaves the vehicle null when there is no Bullet body yet; FixedUpdate then tries again at its
// next call.
void VehicleController::build() {
  auto* rb = game_object().get_component<engine::Rigidbody>();
  if (!rb) {
    engine::warn_once("vehicle-no-body:" + game_object().name(),
                      "vehicle " + game_object().name() + " has no Rigidbody");
    return;
  }
  btRigidBody* chassis = engine::physics_detail::bullet_body(*rb);
  if (!chassis) return;
  Impl& m = *impl_;
  built_stats_ = stats;
  m.world = rb->world();
  m.chassis = chassis;
  btDiscreteDynamicsWorld& world = engine::physics_detail::bullet_world(*m.world);
  m.raycaster = std::make_unique<WheelRaycaster>(world, chassis);

  const VehicleStats& s = stats;
  m.tuning.m_suspensionStiffness = s.suspension_stiffness;
  m.tuning.m_suspensionCompression = s.suspension_compression;
  m.tuning.m_suspensionDamping = s.suspension_relaxation;
  // Bullet wants this one in centimetres: 0.3 m becomes 30.
  m.tuning.m_maxSuspensionTravelCm = s.suspension_travel * 100.0f;
  m.tuning.m_frictionSlip = s.tyre_grip;
  // Bullet's default (6000 N) would leave a bus sitting on its bump stops.
  m.tuning.m_maxSuspensionForce = s.mass * kGravity * 2.0f;
  m.vehicle = std::make_unique<btRaycastVehicle>(m.tuning, chassis, m.raycaster.get());
  m.vehicle->setCoordinateSystem(0, 1, 2);

  // Hubs sit where the loaded springs put the object's origin on the road.
  const float sag = kGravity / (4.0f * std::max(1.0f, s.suspension_stiffness));
  // Bullet scales spring force by the chassis mass, so on four wheels the sag is g / 4k whatever
  // the weight. With stiffness 50, rest length 0.3 m and radius 0.5 m, it is 0.049 m and the hub
  // sits at 0.751 m. The 0.05 m floor keeps the hub above the wheel centre on very soft springs.
  const float hub_y = s.wheel_radius + std::max(0.05f, s.suspension_rest - sag);
  const glm::vec3 com = rb->center_of_mass;
  const float half_track = 0.5f * s.track;
  const float front_z = s.wheel_base_offset + 0.5f * s.wheel_base;
  const float rear_z = s.wheel_base_offset - 0.5f * s.wheel_base;
  // Front pair first: FixedUpdate steers wheels 0 and 1 and puts the handbrake and rear drive on 2
  // and 3.
  const glm::vec3 hubs[4] = {{-half_track, hub_y, front_z},
                             {half_track, hub_y, front_z},
                             {-half_track, hub_y, rear_z},
                             {half_track, hub_y, rear_z}};
  for (int i = 0; i < 4; ++i) {
    // Hubs are given from the object's origin, but Bullet measures from the centre of mass, hence
    // the subtraction.
    btWheelInfo& w =
        m.vehicle->addWheel(to_bt(hubs[i] - com), btVector3(0, -1, 0), btVector3(-1, 0, 0),
                            s.suspension_rest, s.wheel_radius, m.tuning, i < 2);
    w.m_rollInfluence = s.roll_influence;
  }
  // A sleeping body would not answer the wheel forces.
  chassis->forceActivationState(DISABLE_DEACTIVATION);
  m.vehicle->resetSuspension();
  // The wheels push before the step rather than as a Bullet action after it,
  // so the springs and gravity integrate together: a parked bus reads zero
  // speed instead of one step of gravity.
  btRaycastVehicle* v = m.vehicle.get();
  m.hook = m.world->add_pre_step_hook([v](double dt) { v->updateVehicle(btScalar(dt)); });
}

void VehicleController::FixedUpdate() {
  auto* rb = game_object().get_component<engine::Rigidbody>();
  if (!rb) return;
  if (!(stats == built_stats_) && impl_->vehicle) {
    // New stats: new mass, centre of mass and wheels.
    teardown();
    rb->mass = stats.mass;
    rb->center_of_mass = stats.center_of_mass;
  }
  btRigidBody* body = engine::physics_detail::bullet_body(*rb);
  // The vehicle is tied to one Bullet body, so a different body needs a new vehicle.
  if (body != impl_->chassis || !impl_->vehicle) {
    teardown();
    build();
  }
  btRaycastVehicle* v = impl_->vehicle.get();
  if (!v) return;
  if (body->getActivationState() != DISABLE_DEACTIVATION)
    body->forceActivationState(DISABLE_DEACTIVATION);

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
  // Straight blend from max_steer_deg at rest to top_speed_steer_deg at full speed: 40 and 10
  // degrees give 25 at half speed.
  const float lock =
      (s.max_steer_deg + (s.top_speed_steer_deg - s.max_steer_deg) * pace) * kPi / 180.0f;
  v->setSteeringValue(steer_ * lock, 0);
  v->setSteeringValue(steer_ * lock, 1);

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
    if (reversing_ && fwd > 0.5f) reversing_ = false;
    if (go && !stop) {
      if (fwd < -0.5f) {
        brake = s.brake_force * c.throttle;  // stop the reverse first
      } else {
        reversing_ = false;
        // With a top speed of 20 m/s the full force lasts to 16, is half at 18 and gone at 20.
        const float taper = std::clamp((s.max_speed - fwd) / (0.2f * s.max_speed), 0.0f, 1.0f);
        drive = s.engine_force * c.throttle * taper;
      }
    } else if (stop && !go) {
      // At 0.5 m/s and below the same pedal changes meaning, so a brake held through a stop
      // carries on into reverse.
      if (fwd > 0.5f && !reversing_) {
        brake = s.brake_force * c.brake;
      } else {
        // Braking from a standstill reverses.
        reversing_ = true;
        const float back = std::max(0.0f, -fwd);
        const float taper =
            std::clamp((s.reverse_speed - back) / (0.3f * s.reverse_speed), 0.0f, 1.0f);
        drive = -0.6f * s.engine_force * c.brake * taper;
      }
    } else if (go && stop) {
      // Both pedals together only brake, as hard as the one pressed further.
      brake = s.brake_force * std::max(c.throttle, c.brake);
    } else {
      brake = s.rolling_resistance * weight;
    }
    if (c.handbrake) rear_brake = 0.5f * s.brake_force;
  }

  const int driven_first = s.all_wheel_drive ? 0 : 2;
  const int driven = 4 - driven_first;
  for (int i = 0; i < 4; ++i) {
    const bool is_driven = i >= driven_first;
    // The handbrake cuts the drive on all wheels, so the engine does not pull against it.
    v->applyEngineForce(is_driven && rear_brake == 0.0f ? drive / float(driven) : 0.0f, i);
    // Bullet takes the brake as the most impulse a wheel may resist per step.
    float b = brake / 4.0f;
    if (i >= 2) b += rear_brake / 2.0f;
    if (drive != 0.0f && is_driven && rear_brake == 0.0f) b = 0.0f;
    // Force times step: 60,000 N in all is 15,000 N a wheel, or 300 N s over a 0.02 s step.
    v->setBrake(b * dt, i);
  }

  // Air drag grows with the square of speed.
  const glm::vec3 vel = rb->velocity();
  // vel * sp has the length of speed squared: with air_drag 4, 10 m/s costs 400 N and 20 m/s 1,600
  // N.
  const float sp = glm::length(vel);
  if (sp > 0.1f && s.air_drag > 0.0f) rb->add_force(-vel * sp * s.air_drag);
}

}  // namespace vehicle
