/*
 * Connects Collider and Rigidbody components to the scene's PhysicsWorld. Enabling attaches a
 * component, disabling or destroying detaches it, and the world sets and clears the proxy pointers
 * tested here. A velocity therefore lives in the Bullet body while one exists and in the
 * component's own field otherwise.
 */
#include "engine/core/game_object.hpp"
#include "engine/core/scene.hpp"
#include "engine/physics/bullet_access.hpp"
#include "engine/physics/physics_world.hpp"

namespace engine {

using physics_detail::to_bt;
using physics_detail::to_glm;

// --- Collider ---------------------------------------------------------------------

Rigidbody* Collider::attached_rigidbody() const {
  // Solid colliders record their body here, triggers record it in their proxy, and a proxy without
  // a body means static.
  if (attached_to_) return attached_to_;
  if (proxy_ && proxy_->attached_body) return proxy_->attached_body;
  if (proxy_) return nullptr;
  // Not placed yet, so the hierarchy gives the answer.
  return game_object().get_component_in_parent<Rigidbody>();
}

void Collider::OnEnable() {
  scene().service<PhysicsWorld>().attach(*this);
}

void Collider::OnDisable() {
  // detach clears world_, so OnDestroy after OnDisable does nothing more.
  if (world_) world_->detach(*this, false);
}

void Collider::OnDestroy() {
  if (world_) world_->detach(*this, true);
}

// --- Rigidbody --------------------------------------------------------------------

namespace {
// Gives 0 for a frozen axis and 1 for a free one: with Y frozen, (3, 4, 5) times this is (3, 0,
// 5).
glm::vec3 free_axes(RigidbodyConstraints c) {
  using RC = RigidbodyConstraints;
  return glm::vec3(any(c & RC::FreezePositionX) ? 0.f : 1.f,
                   any(c & RC::FreezePositionY) ? 0.f : 1.f,
                   any(c & RC::FreezePositionZ) ? 0.f : 1.f);
}
glm::vec3 free_turns(RigidbodyConstraints c) {
  using RC = RigidbodyConstraints;
  return glm::vec3(any(c & RC::FreezeRotationX) ? 0.f : 1.f,
                   any(c & RC::FreezeRotationY) ? 0.f : 1.f,
                   any(c & RC::FreezeRotationZ) ? 0.f : 1.f);
}
}  // namespace

glm::vec3 Rigidbody::velocity() const {
  if (proxy_ && proxy_->rigid) return to_glm(proxy_->rigid->getLinearVelocity());
  return velocity_;
}

void Rigidbody::set_velocity(const glm::vec3& v) {
  if (is_kinematic) return;
  // A frozen axis keeps still whatever is asked of it.
  const glm::vec3 masked = v * free_axes(constraints);
  // Kept for a body that is not built yet; rebuild_body starts it with this value.
  velocity_ = masked;
  if (proxy_ && proxy_->rigid && !proxy_->kinematic) {
    proxy_->rigid->setLinearVelocity(to_bt(masked));
    proxy_->rigid->activate(true);
  }
}

glm::vec3 Rigidbody::angular_velocity() const {
  if (proxy_ && proxy_->rigid) return to_glm(proxy_->rigid->getAngularVelocity());
  return angular_velocity_;
}

void Rigidbody::set_angular_velocity(const glm::vec3& w) {
  if (is_kinematic) return;
  const glm::vec3 masked = w * free_turns(constraints);
  angular_velocity_ = masked;
  if (proxy_ && proxy_->rigid && !proxy_->kinematic) {
    proxy_->rigid->setAngularVelocity(to_bt(masked));
    proxy_->rigid->activate(true);
  }
}

void Rigidbody::freeze_position(bool x, bool y, bool z) {
  using RC = RigidbodyConstraints;
  // Replaces all three position flags and keeps the rotation ones, so passing false frees an axis
  // frozen earlier.
  constraints = (constraints & RC::FreezeRotation) | (x ? RC::FreezePositionX : RC::None) |
                (y ? RC::FreezePositionY : RC::None) | (z ? RC::FreezePositionZ : RC::None);
}

void Rigidbody::freeze_rotation(bool x, bool y, bool z) {
  using RC = RigidbodyConstraints;
  constraints = (constraints & RC::FreezePosition) | (x ? RC::FreezeRotationX : RC::None) |
                (y ? RC::FreezeRotationY : RC::None) | (z ? RC::FreezeRotationZ : RC::None);
}

void Rigidbody::add_force(const glm::vec3& force) {
  // Calls add up until the next pre_step hands the sum to Bullet and clears it.
  pending_force_ += force;
}
void Rigidbody::add_impulse(const glm::vec3& impulse) {
  pending_impulse_ += impulse;
}
void Rigidbody::add_torque(const glm::vec3& torque) {
  pending_torque_ += torque;
}

void Rigidbody::wake_up() {
  if (proxy_ && proxy_->rigid) proxy_->rigid->activate(true);
}

bool Rigidbody::is_sleeping() const {
  // A body not yet built counts as awake.
  return proxy_ && proxy_->rigid && proxy_->rigid->getActivationState() == ISLAND_SLEEPING;
}

void Rigidbody::OnEnable() {
  scene().service<PhysicsWorld>().attach(*this);
}

void Rigidbody::OnDisable() {
  if (world_) world_->detach(*this, false);
}

void Rigidbody::OnDestroy() {
  if (world_) world_->detach(*this, true);
}

}  // namespace engine
