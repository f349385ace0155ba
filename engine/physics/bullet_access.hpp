#pragma once
// The physics world's Bullet side, shared by this room's own sources (the
// world, the components, the raycast vehicle, the shape casts). Bullet is
// private to the room: nothing above it can include this header.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <btBulletDynamicsCommon.h>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/ref.hpp"
#include "engine/physics/physics_world.hpp"

namespace engine::physics_detail {

enum class Kind { Dynamic, Kinematic, Static, Trigger, Level };

// One Bullet collision object and what it stands for. Its user pointer points
// back here, so every contact leads to its game object.
struct Proxy {
  Kind kind = Kind::Static;
  // The object that receives events and is reported as "the other" (the
  // Rigidbody's object for bodies and their triggers).
  GameObject* event_object = nullptr;
  Ref<GameObject> event_ref;
  std::uint64_t event_id = 0;          // 0: no events (ownerless level geometry)
  Rigidbody* body = nullptr;           // Dynamic/Kinematic
  Rigidbody* attached_body = nullptr;  // Trigger moving with a body
  Collider* collider = nullptr;        // Static/Trigger: the collider
  std::vector<Collider*> members;      // Dynamic/Kinematic: compound children
  int layer = 0;

  std::unique_ptr<btCollisionObject> object;
  btRigidBody* rigid = nullptr;  // object as a rigid body, when it is one
  std::unique_ptr<btCollisionShape> shape;
  std::vector<std::unique_ptr<btCollisionShape>> child_shapes;
  std::shared_ptr<btCollisionShape> shared_shape;  // level boxes share shapes
  std::unique_ptr<btTriangleIndexVertexArray> mesh;
  std::vector<float> mesh_vertices;
  std::vector<int> mesh_indices;
  bool in_world = false;
  bool compound = false;  // shape is a btCompoundShape of `members`

  // Pose of the object as physics last saw or wrote it.
  glm::vec3 last_pos{0.0f};
  glm::quat last_rot{1.0f, 0.0f, 0.0f, 0.0f};
  bool has_last = false;
  glm::vec3 com{0.0f};
  glm::vec3 pre_velocity{0.0f};

  // Rigidbody settings in effect, to notice edits.
  float mass = 0.0f;
  float drag = -1.0f;
  float angular_drag = -1.0f;
  bool use_gravity = true;
  bool kinematic = false;
  bool response = true;
  RigidbodyConstraints constraints = RigidbodyConstraints::None;
  bool rebuild = false;
};

// Bullet world of a scene's physics.
btDiscreteDynamicsWorld& bullet_world(PhysicsWorld& world);
// The Bullet body of a Rigidbody, built if it was waiting; nullptr when the
// Rigidbody is out of the world. It stays the same object while the
// Rigidbody stays in the world.
btRigidBody* bullet_body(Rigidbody& body);
// The proxy behind a Bullet object, nullptr for foreign ones.
inline Proxy* proxy_of(const btCollisionObject* o) {
  return o ? static_cast<Proxy*>(o->getUserPointer()) : nullptr;
}

struct RayHit {
  const btCollisionObject* object = nullptr;
  btScalar fraction = 1;
  btVector3 point{0, 0, 0};
  btVector3 normal{0, 1, 0};
  int child = -1;  // compound child index, -1 otherwise
};
// Nearest hit of the segment among the objects `accept` lets through. Boxes
// and planes are tested exactly (Bullet's iterative convex cast is
// centimetres off on road-sized boxes); everything else goes to Bullet.
bool ray_test(btCollisionWorld& world, const btVector3& from, const btVector3& to,
              const std::function<bool(const btCollisionObject&)>& accept, RayHit& hit);

inline btVector3 to_bt(const glm::vec3& v) {
  return btVector3(v.x, v.y, v.z);
}
inline glm::vec3 to_glm(const btVector3& v) {
  return glm::vec3(float(v.x()), float(v.y()), float(v.z()));
}
inline btQuaternion to_bt(const glm::quat& q) {
  return btQuaternion(q.x, q.y, q.z, q.w);
}
inline glm::quat to_glm(const btQuaternion& q) {
  return glm::quat(float(q.w()), float(q.x()), float(q.y()), float(q.z()));
}

}  // namespace engine::physics_detail
