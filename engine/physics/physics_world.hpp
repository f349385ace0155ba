#pragma once
// One physics world per scene (a SceneService, `scene.service<PhysicsWorld>()`),
// on Bullet. It is stepped in the fixed step (1/60 s of scaled time) and
// after each step dispatches trigger enter/exit and collision-begin events.
//
// Sync rule, every fixed step:
//   1. bodies whose object pose was changed by game code since physics last
//      wrote it are teleported there (velocity kept); kinematic bodies and
//      static colliders follow their objects;
//   2. the simulation advances one step;
//   3. dynamic bodies write their pose back to their objects;
//   4. OnTriggerEnter / OnTriggerExit / OnCollisionEnter go to the enabled
//      components of both objects of each pair that began or ended touching.
// The same inputs always give the same poses (no wall clock, no threads).
//
// World: y up, +z forward, +x right, metres, seconds. Only this room includes
// Bullet headers; vehicles use its RaycastVehicle (raycast_vehicle.hpp).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/scene.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigidbody.hpp"

namespace engine {

namespace physics_detail {
struct Proxy;
struct Impl;
}  // namespace physics_detail

// Well-known collision layers. Every other number (up to 31) is free.
constexpr int kDefaultLayer = 0;
constexpr int kGroundLayer = 1;  // roads, pavements, ground planes

struct StaticOptions {
  int layer = kDefaultLayer;
  float friction = 0.8f;
  float restitution = 0.0f;
  // Object that stands for this geometry in collision events (its tag tells
  // the game what was hit). Without one, contacts with it raise no events.
  GameObject* owner = nullptr;
};

struct RaycastHit {
  glm::vec3 point{0.0f};
  glm::vec3 normal{0.0f};
  float distance = 0.0f;
  GameObject* object = nullptr;    // event object (nullptr for ownerless geometry)
  Collider* collider = nullptr;    // nullptr for level geometry
  Rigidbody* rigidbody = nullptr;  // nullptr for static things
};

// What an AABB query reports about a moving body (dynamic or kinematic).
struct BodyInfo {
  GameObject* object = nullptr;
  Rigidbody* rigidbody = nullptr;
  glm::vec3 aabb_min{0.0f};
  glm::vec3 aabb_max{0.0f};
  glm::vec3 velocity{0.0f};
  int layer = 0;
};

struct PhysicsStats {
  int dynamic_bodies = 0;
  int kinematic_bodies = 0;
  int static_colliders = 0;
  int triggers = 0;
  int level_geometry = 0;
  int contact_manifolds = 0;
  std::uint64_t steps = 0;
};

class PhysicsWorld : public SceneService {
 public:
  static constexpr std::uint32_t kAllLayers = 0xFFFFFFFFu;

  explicit PhysicsWorld(Scene& scene);
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  Scene& scene() const { return *scene_; }

  void set_gravity(const glm::vec3& g);
  glm::vec3 gravity() const;

  // Which layers touch each other; all pairs do by default. Symmetric.
  void set_layer_collision(int a, int b, bool collide);
  bool layers_collide(int a, int b) const;

  // --- static level geometry (cheap: no component, never synced) ---------
  // Returns a handle for remove_static. Boxes with equal extents share shapes.
  int add_static_box(const glm::vec3& center, const glm::vec3& half_extents,
                     const glm::quat& rotation = glm::quat(1, 0, 0, 0),
                     const StaticOptions& options = {});
  // An infinite plane through `point` facing `normal` (a ground plane).
  int add_static_plane(const glm::vec3& normal, const glm::vec3& point,
                       const StaticOptions& options = {});
  // A triangle mesh (indices in threes; triangles facing +y are the top).
  int add_static_mesh(const std::vector<glm::vec3>& vertices, const std::vector<int>& indices,
                      const StaticOptions& options = {});
  void remove_static(int handle);

  // --- queries --------------------------------------------------------------
  // Nearest hit along the ray within max_distance, triggers skipped unless
  // asked for. `ignore` (and its descendants' colliders) is never hit.
  std::optional<RaycastHit> raycast(const glm::vec3& origin, const glm::vec3& direction,
                                    float max_distance, std::uint32_t layer_mask = kAllLayers,
                                    bool hit_triggers = false, const GameObject* ignore = nullptr);
  // Every moving body (dynamic or kinematic) whose bounds overlap the box.
  void for_each_body_in_aabb(const glm::vec3& min, const glm::vec3& max,
                             const std::function<void(const BodyInfo&)>& visit);

  PhysicsStats stats() const;

  // Runs every fixed step after bodies have been synced and before the
  // simulation advances (the vehicle applies its wheel forces here).
  // Hooks run in the order they were added.
  int add_pre_step_hook(std::function<void(double dt)> hook);
  void remove_pre_step_hook(int id);

  // --- SceneService ------------------------------------------------------
  void fixed_step(double dt) override;
  int order() const override { return 0; }

  // --- called by the components ---------------------------------------------
  void attach(Rigidbody& body);
  void detach(Rigidbody& body, bool destroying);
  void attach(Collider& collider);
  void detach(Collider& collider, bool destroying);
  // Builds what attach() queued; queries and the step call it themselves.
  void flush();

  physics_detail::Impl& impl() { return *impl_; }
  // The Bullet side of a body (built if it was waiting), for this room's own sources.
  physics_detail::Proxy* body_proxy(Rigidbody& body);

 private:
  friend class Rigidbody;
  void rebuild_body(physics_detail::Proxy& p);
  void place_collider(Collider& c);
  void unplace_collider(Collider& c);
  void pre_step(double dt);
  void post_step();
  void collect_events();
  void forget_pairs_of(GameObject* object, bool object_left);

  Scene* scene_;
  std::unique_ptr<physics_detail::Impl> impl_;
};

}  // namespace engine
