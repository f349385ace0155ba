#pragma once
// A raycast vehicle: wheels as suspension rays under a dynamic Rigidbody.
//
// Each wheel is a ray cast down from its hub every fixed step; where it meets
// the ground a spring pushes the body up and the tyre pushes it along (engine
// force), holds it back (brake) and grips sideways (friction slip). The wheels
// push before each step of the world, so springs and gravity integrate
// together. The rays see the road and solid things, never the vehicle's own
// body, triggers or kinematic bodies (a vehicle does not climb over walkers).
//
// Frames: hubs are in the body object's frame (y up, +z forward, +x right);
// the body's centre of mass is taken from the Rigidbody when attaching.

#include <memory>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

class GameObject;
class Rigidbody;

struct WheelSetup {
  glm::vec3 hub{0.0f};        // where the suspension is fixed, object frame
  float rest_length = 0.35f;  // unloaded spring length below the hub
  float radius = 0.5f;
  bool front = false;           // steered
  float roll_influence = 0.1f;  // <1 damps roll in corners
};

struct SuspensionSetup {
  float stiffness = 30.0f;  // per unit of mass
  float compression = 3.5f;
  float relaxation = 5.0f;
  float travel = 0.3f;         // most a spring compresses, metres
  float friction_slip = 1.8f;  // tyre grip
  float max_force = 6000.0f;   // most a spring pushes, newtons
};

// A wheel as it stands after the last step.
struct WheelState {
  glm::vec3 position{0.0f};  // hub, world
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  bool front = false;
  bool in_contact = false;
  glm::vec3 contact_point{0.0f};  // world; meaningful while in contact
  glm::vec3 contact_normal{0.0f, 1.0f, 0.0f};
  float suspension_length = 0.0f;
  // 1 while the tyre grips, less while it slides.
  float grip = 1.0f;
  // What the wheel stands on (nullptr for ownerless level geometry).
  GameObject* ground = nullptr;
};

class RaycastVehicle {
 public:
  RaycastVehicle();
  ~RaycastVehicle();
  RaycastVehicle(const RaycastVehicle&) = delete;
  RaycastVehicle& operator=(const RaycastVehicle&) = delete;

  // Puts the wheels under `body` (dropping any earlier ones) and keeps the
  // body awake; false when the body is not in a world.
  bool attach(Rigidbody& body, const SuspensionSetup& suspension,
              const std::vector<WheelSetup>& wheels);
  void detach();
  bool attached() const;
  // True while the wheels are on `body` as the world holds it now; a body
  // the world rebuilt from scratch (out of the world and back) needs a new
  // attach.
  bool attached_to(Rigidbody& body) const;

  int wheel_count() const;
  // Front-wheel angle, radians, positive turning right.
  void set_steering(int wheel, float radians);
  float steering(int wheel) const;
  // Newtons along the wheel's heading (negative drives backwards).
  void set_engine_force(int wheel, float newtons);
  // Newtons of braking the tyre may resist; 0 lets the wheel roll freely.
  void set_brake(int wheel, float newtons);

  WheelState wheel(int wheel) const;
  bool any_wheel_in_contact() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
