#pragma once
// A rigid body: its object's pose is simulated by the scene's PhysicsWorld.
//
// Dynamic bodies (the default) are moved by the simulation, which writes
// their pose back to the object after every fixed step. Kinematic bodies
// follow their object: game code (or a navigation agent) moves the object and
// the body is carried along with a velocity derived from the motion, so it
// pushes dynamic bodies it meets. Moving the object of a dynamic body from
// game code teleports the body at the next step and keeps its velocity.
//
// The body's collision shape is made of the colliders on its object and on
// descendants that have no Rigidbody of their own. Fields are read before
// every fixed step; changing them takes effect at the next step.
// Speeds are world units (metres) per second.

#include <cstdint>

#include <glm/glm.hpp>

#include "engine/core/component.hpp"

namespace engine {

class PhysicsWorld;
namespace physics_detail {
struct Proxy;
}

// Axis freezes in world axes, as bit flags.
enum class RigidbodyConstraints : std::uint32_t {
  None = 0,
  FreezePositionX = 1u << 1,
  FreezePositionY = 1u << 2,
  FreezePositionZ = 1u << 3,
  FreezeRotationX = 1u << 4,
  FreezeRotationY = 1u << 5,
  FreezeRotationZ = 1u << 6,
  FreezePosition = (1u << 1) | (1u << 2) | (1u << 3),
  FreezeRotation = (1u << 4) | (1u << 5) | (1u << 6),
  FreezeAll = (1u << 1) | (1u << 2) | (1u << 3) | (1u << 4) | (1u << 5) | (1u << 6),
};
constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
  return static_cast<RigidbodyConstraints>(static_cast<std::uint32_t>(a) |
                                           static_cast<std::uint32_t>(b));
}
constexpr RigidbodyConstraints operator&(RigidbodyConstraints a, RigidbodyConstraints b) {
  return static_cast<RigidbodyConstraints>(static_cast<std::uint32_t>(a) &
                                           static_cast<std::uint32_t>(b));
}
constexpr RigidbodyConstraints operator~(RigidbodyConstraints a) {
  return static_cast<RigidbodyConstraints>(~static_cast<std::uint32_t>(a) & 0x7Eu);
}
constexpr bool any(RigidbodyConstraints a) {
  return static_cast<std::uint32_t>(a) != 0;
}

class Rigidbody : public Component {
 public:
  float mass = 1.0f;  // kilograms
  float drag = 0.0f;  // linear damping, 0..1
  float angular_drag = 0.05f;
  bool use_gravity = true;
  bool is_kinematic = false;
  // Centre of mass in the object's local frame. The bus wants it low.
  glm::vec3 center_of_mass{0.0f};
  RigidbodyConstraints constraints = RigidbodyConstraints::None;
  // Off: contacts are still reported (OnCollisionEnter) but nothing is
  // pushed, for bodies that should be hit without acting as walls.
  bool collision_response = true;

  // Linear velocity in world units per second. Writing it wakes the body; a
  // kinematic body ignores writes (its motion comes from its object).
  glm::vec3 velocity() const;
  void set_velocity(const glm::vec3& v);
  float speed() const { return glm::length(velocity()); }
  // Radians per second about world axes.
  glm::vec3 angular_velocity() const;
  void set_angular_velocity(const glm::vec3& w);

  void freeze_all() { constraints = RigidbodyConstraints::FreezeAll; }
  // Restores free motion on every axis (and wakes the body).
  void clear_constraints() { constraints = RigidbodyConstraints::None; }
  void freeze_position(bool x, bool y, bool z);
  void freeze_rotation(bool x, bool y, bool z);
  bool frozen(RigidbodyConstraints axes) const { return (constraints & axes) == axes; }

  // Applied during the next step.
  void add_force(const glm::vec3& force);
  void add_impulse(const glm::vec3& impulse);
  void add_torque(const glm::vec3& torque);

  void wake_up();
  bool is_sleeping() const;

  // The world this body is in, nullptr while it is out.
  PhysicsWorld* world() const { return world_; }

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class PhysicsWorld;
  PhysicsWorld* world_ = nullptr;
  physics_detail::Proxy* proxy_ = nullptr;
  // Values kept while the body is out of the world.
  glm::vec3 velocity_{0.0f};
  glm::vec3 angular_velocity_{0.0f};
  glm::vec3 pending_force_{0.0f};
  glm::vec3 pending_impulse_{0.0f};
  glm::vec3 pending_torque_{0.0f};
};

}  // namespace engine
