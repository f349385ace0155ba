#pragma once
// Rays and spheres swept through a physics world, with a say over what they
// may meet: what kind of thing, how big, whose.

#include <cstdint>
#include <functional>
#include <optional>

#include <glm/glm.hpp>

#include "engine/physics/physics_world.hpp"

namespace engine {

enum class BodyKind { Static, Dynamic, Kinematic, Trigger };

// A thing a cast is about to test.
struct CastCandidate {
  BodyKind kind = BodyKind::Static;
  bool solid = true;  // pushes back (no trigger, collision response on)
  int layer = 0;
  GameObject* object = nullptr;  // event object, nullptr for ownerless level geometry
  Rigidbody* rigidbody = nullptr;
  glm::vec3 aabb_min{0.0f};
  glm::vec3 aabb_max{0.0f};
};

struct CastFilter {
  std::uint32_t layer_mask = PhysicsWorld::kAllLayers;
  bool hit_triggers = false;
  // Never met, with its descendants.
  const GameObject* ignore = nullptr;
  // Has the last word on the rest; empty lets them all through.
  std::function<bool(const CastCandidate&)> accept;
};

// Nearest hit on the segment from `from` to `to`; distance is along it.
std::optional<RaycastHit> cast_ray(PhysicsWorld& world, const glm::vec3& from, const glm::vec3& to,
                                   const CastFilter& filter = {});
// Nearest thing a sphere of `radius` meets moving from `from` to `to`:
// distance is how far the centre got, point and normal where it touched. A
// sphere that starts touching something reports distance 0 for it.
std::optional<RaycastHit> cast_sphere(PhysicsWorld& world, const glm::vec3& from,
                                      const glm::vec3& to, float radius,
                                      const CastFilter& filter = {});

}  // namespace engine
