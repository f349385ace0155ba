#pragma once
// Colliders and the collision record handed to OnCollisionEnter.
//
// World: y up, +z forward, +x right, metres. A collider's shape is given in
// its object's local frame (centre offset, size) and scaled by the object's
// world scale. A collider moves with the nearest Rigidbody on its own object
// or an ancestor; without one it is static (it still follows its object when
// game code moves it, at some broadphase cost, so big level geometry belongs in
// PhysicsWorld::add_static_box instead).
//
// Trigger colliders (is_trigger) report overlaps and push nothing. Enter and
// exit are per pair of objects: an object with several colliders counts once.
// They go to every enabled component of both objects, each receiving the
// other side's collider. A trigger reacts to moving bodies only (dynamic or
// kinematic Rigidbody), never to other static colliders.
//
// Fields are read before every physics step, so edits take effect at the next
// step. A collider on a child of a body keeps the place on the body it had
// when it joined (or was last edited); moving the child later does not move
// the shape. A collider on an inactive object, or a disabled one, is out of the
// world; leaving the world this way fires no exit.

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/component.hpp"

namespace engine {

class GameObject;
class Rigidbody;
class PhysicsWorld;
namespace physics_detail {
struct Proxy;
}

enum class ColliderShape { Box, Sphere, Capsule };

class Collider : public Component {
 public:
  bool is_trigger = false;
  glm::vec3 center{0.0f};  // local frame of the object
  // Collision layer 0..31; PhysicsWorld::set_layer_collision decides which
  // layers meet. Layer 0 is the default, kGroundLayer the roads and ground.
  int layer = 0;
  float friction = 0.5f;
  float restitution = 0.0f;

  virtual ColliderShape shape() const = 0;

  // The body this collider moves with (own object or nearest ancestor),
  // nullptr for a static collider.
  Rigidbody* attached_rigidbody() const;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class PhysicsWorld;
  PhysicsWorld* world_ = nullptr;
  physics_detail::Proxy* proxy_ = nullptr;  // own proxy (static or trigger)
  Rigidbody* attached_to_ = nullptr;        // compound member of this body
  std::uint64_t enable_order_ = 0;
};

class BoxCollider : public Collider {
 public:
  glm::vec3 size{1.0f};  // full edge lengths
  ColliderShape shape() const override { return ColliderShape::Box; }
};

class SphereCollider : public Collider {
 public:
  float radius = 0.5f;
  ColliderShape shape() const override { return ColliderShape::Sphere; }
};

class CapsuleCollider : public Collider {
 public:
  float radius = 0.5f;
  float height = 2.0f;  // total, caps included
  int direction = 1;    // axis of the capsule: 0 x, 1 y, 2 z
  ColliderShape shape() const override { return ColliderShape::Capsule; }
};

struct ContactPoint {
  glm::vec3 point{0.0f};
  // Points from the other body toward the receiving one.
  glm::vec3 normal{0.0f, 1.0f, 0.0f};
  float separation = 0.0f;  // negative when penetrating
};

// What OnCollisionEnter receives: the other side of a contact that began in
// the last physics step.
class Collision {
 public:
  // The other body's object: its Rigidbody's object, otherwise the object
  // carrying the collider (or the owner given to level geometry).
  GameObject& game_object() const { return *other_object_; }
  // The other collider; nullptr when it is level geometry.
  Collider* collider() const { return other_collider_; }
  // The other object's Rigidbody, nullptr when it has none.
  Rigidbody* rigidbody() const { return other_body_; }
  // Velocity of the other body relative to the receiving one, taken just
  // before the step in which they met (so it is the speed of the impact).
  const glm::vec3& relative_velocity() const { return relative_velocity_; }
  const std::vector<ContactPoint>& contacts() const { return contacts_; }
  // The first contact, for the common case.
  const ContactPoint& contact() const { return contacts_.front(); }

 private:
  friend class PhysicsWorld;
  GameObject* other_object_ = nullptr;
  Collider* other_collider_ = nullptr;
  Rigidbody* other_body_ = nullptr;
  glm::vec3 relative_velocity_{0.0f};
  std::vector<ContactPoint> contacts_;
};

}  // namespace engine
