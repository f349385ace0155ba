/*
 * Keeps a tree of objects whose pose is stored only relative to the parent. World values are
 * computed by walking up to the root on each call, and the world setters convert back to local
 * ones. The active state is cached instead, so set_active and set_parent must end in
 * refresh_active, which updates the subtree and then notifies the scene.
 */
#include "engine/core/game_object.hpp"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/scene.hpp"

namespace engine {

GameObject::GameObject(Scene& scene, std::string name) : scene_(&scene), name_(std::move(name)) {}

GameObject::~GameObject() = default;

void GameObject::set_active(bool active) {
  if (active_self_ == active) return;
  active_self_ = active;
  refresh_active(parent_ ? parent_->active_in_hierarchy_ : true);
}

void GameObject::refresh_active(bool parent_active) {
  const bool now = active_self_ && parent_active;
  // Descendants depend on this object only through this flag, so if it stays the same none of them
  // can change.
  if (now == active_in_hierarchy_) return;
  // Flags first for the whole subtree, so hooks see a consistent hierarchy.
  std::vector<GameObject*> subtree;
  collect_subtree(subtree);
  std::vector<GameObject*> flipped;
  for (GameObject* o : subtree) {
    // The subtree lists parents before children, so a child reads its parent's new flag here. A
    // child switched off itself stays inactive and gets no notification.
    const bool pa = (o == this) ? parent_active : o->parent_->active_in_hierarchy_;
    const bool h = o->active_self_ && pa;
    if (h != o->active_in_hierarchy_) {
      o->active_in_hierarchy_ = h;
      flipped.push_back(o);
    }
  }
  for (GameObject* o : flipped) {
    // A hook run earlier in this loop may have destroyed this object.
    if (o->destroyed()) continue;
    if (now)
      scene_->on_activated(*o);
    else
      scene_->on_deactivated(*o);
  }
}

void GameObject::collect_subtree(std::vector<GameObject*>& out) {
  out.push_back(this);
  for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->collect_subtree(out);
}

void GameObject::set_parent(GameObject* parent, bool keep_world) {
  if (parent == parent_ || parent == this) return;
  if (parent && parent->is_descendant_of(*this)) return;  // would make a cycle
  // The world pose has to be read before parent_ changes, because these getters walk up through
  // it.
  const glm::vec3 world_pos = position();
  const glm::quat world_rot = rotation();
  const glm::vec3 world_scale = lossy_scale();
  if (parent_) {
    auto& siblings = parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
  if (keep_world) {
    set_position(world_pos);
    set_rotation(world_rot);
    // Scales multiply per axis, so dividing restores them: world scale 6 under a parent of 2 gives
    // local 3. A parent axis of 0 cannot be divided by, so the world value is used as it is.
    const glm::vec3 ps = parent_ ? parent_->lossy_scale() : glm::vec3(1.0f);
    local_scale_ = glm::vec3(ps.x != 0 ? world_scale.x / ps.x : world_scale.x,
                             ps.y != 0 ? world_scale.y / ps.y : world_scale.y,
                             ps.z != 0 ? world_scale.z / ps.z : world_scale.z);
  }
  // Moving under an inactive parent deactivates the subtree, and moving out can activate it.
  refresh_active(parent_ ? parent_->active_in_hierarchy_ : true);
}

GameObject* GameObject::child(std::size_t index) const {
  return index < children_.size() ? children_[index] : nullptr;
}

GameObject* GameObject::find_child(std::string_view name_or_path) const {
  const auto slash = name_or_path.find('/');
  const std::string_view head = name_or_path.substr(0, slash);
  for (GameObject* c : children_) {
    if (c->name_ == head && !c->destroy_requested_) {
      if (slash == std::string_view::npos) return c;
      // For "a/b", a child "a" without a "b" does not end the search: later siblings also named
      // "a" are still tried.
      if (GameObject* found = c->find_child(name_or_path.substr(slash + 1))) return found;
    }
  }
  return nullptr;
}

GameObject* GameObject::find_descendant(std::string_view name) const {
  for (GameObject* c : children_) {
    if (c->name_ == name && !c->destroy_requested_) return c;
    // Each branch is searched to the bottom before the next sibling, so a deep match under an
    // early child wins over a later direct child.
    if (GameObject* found = c->find_descendant(name)) return found;
  }
  return nullptr;
}

bool GameObject::is_descendant_of(const GameObject& ancestor) const {
  for (const GameObject* o = parent_; o; o = o->parent_)
    if (o == &ancestor) return true;
  return false;
}

glm::mat4 GameObject::local_matrix() const {
  // A point is scaled first, then rotated, then moved. Another order would let the scale or the
  // rotation affect the offset.
  glm::mat4 m = glm::translate(glm::mat4(1.0f), local_position_);
  m *= glm::mat4_cast(local_rotation_);
  return glm::scale(m, local_scale_);
}

glm::mat4 GameObject::world_matrix() const {
  return parent_ ? parent_->world_matrix() * local_matrix() : local_matrix();
}

glm::vec3 GameObject::position() const {
  return parent_ ? parent_->transform_point(local_position_) : local_position_;
}

glm::quat GameObject::rotation() const {
  return parent_ ? glm::normalize(parent_->rotation() * local_rotation_) : local_rotation_;
}

glm::vec3 GameObject::lossy_scale() const {
  // A plain per-axis product that ignores rotation, so it is only approximate when a rotated
  // object sits under an unevenly scaled parent.
  return parent_ ? parent_->lossy_scale() * local_scale_ : local_scale_;
}

void GameObject::set_position(const glm::vec3& world) {
  local_position_ = parent_ ? parent_->inverse_transform_point(world) : world;
}

void GameObject::set_rotation(const glm::quat& world) {
  // World rotation is parent times local, so the parent's inverse goes on the left.
  local_rotation_ =
      parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * world) : glm::normalize(world);
}

glm::vec3 GameObject::transform_point(const glm::vec3& local) const {
  return glm::vec3(world_matrix() * glm::vec4(local, 1.0f));
}

glm::vec3 GameObject::inverse_transform_point(const glm::vec3& world) const {
  return glm::vec3(glm::inverse(world_matrix()) * glm::vec4(world, 1.0f));
}

glm::vec3 GameObject::forward() const {
  return rotation() * glm::vec3(0, 0, 1);
}
glm::vec3 GameObject::right() const {
  return rotation() * glm::vec3(1, 0, 0);
}
glm::vec3 GameObject::up() const {
  return rotation() * glm::vec3(0, 1, 0);
}

namespace {
// Rotation order: z, then x, then y (yaw outermost), angles in degrees.
glm::quat from_euler(const glm::vec3& deg) {
  const glm::vec3 r = glm::radians(deg);
  return glm::angleAxis(r.y, glm::vec3(0, 1, 0)) * glm::angleAxis(r.x, glm::vec3(1, 0, 0)) *
         glm::angleAxis(r.z, glm::vec3(0, 0, 1));
}
float wrap360(float d) {
  // fmod keeps the sign, so -450 becomes -90 and then 270.
  d = std::fmod(d, 360.0f);
  return d < 0 ? d + 360.0f : d;
}
}  // namespace

glm::vec3 GameObject::euler_angles() const {
  // The matrix is indexed column first, so m[2] is the forward axis, whose y is minus the sine of
  // the x angle. The clamp keeps rounding errors out of asin's invalid range.
  const glm::mat3 m = glm::mat3_cast(rotation());
  const float sx = std::clamp(-m[2][1], -1.0f, 1.0f);
  const float x = std::asin(sx);
  float y, z;
  // Past about 89.2 degrees of pitch the terms below shrink toward zero and no longer separate y
  // from z.
  if (std::abs(sx) < 0.9999f) {
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {  // gimbal lock: fold z into y
    y = std::atan2(-m[0][2], m[0][0]);
    z = 0.0f;
  }
  return {wrap360(glm::degrees(x)), wrap360(glm::degrees(y)), wrap360(glm::degrees(z))};
}

void GameObject::set_euler_angles(const glm::vec3& degrees) {
  set_rotation(from_euler(degrees));
}

void GameObject::translate(const glm::vec3& delta, Space space) {
  // A Self delta is turned by the rotation but not scaled.
  set_position(position() + (space == Space::Self ? rotation() * delta : delta));
}

void GameObject::rotate(const glm::vec3& axis, float degrees, Space space) {
  if (glm::length(axis) == 0.0f) return;
  const glm::quat q = glm::angleAxis(glm::radians(degrees), glm::normalize(axis));
  // Multiplying on the right turns about the object's own axes, on the left about the world's.
  if (space == Space::Self)
    local_rotation_ = glm::normalize(local_rotation_ * q);
  else
    set_rotation(q * rotation());
}

void GameObject::rotate_around(const glm::vec3& point, const glm::vec3& axis, float degrees) {
  if (glm::length(axis) == 0.0f) return;
  const glm::quat q = glm::angleAxis(glm::radians(degrees), glm::normalize(axis));
  // The offset from the point is turned: at (3,0,0), 90 degrees about +y around (1,0,0) turns
  // (2,0,0) into (0,0,-2) and ends at (1,0,-2).
  set_position(point + q * (position() - point));
  set_rotation(q * rotation());
}

void GameObject::look_at(const glm::vec3& point, const glm::vec3& world_up) {
  const glm::vec3 dir = point - position();
  // Closer than about a millionth of a unit there is no usable direction, so the rotation is kept.
  if (glm::dot(dir, dir) < 1e-12f) return;
  const glm::vec3 f = glm::normalize(dir);
  glm::vec3 up = world_up;
  // Looking almost straight along up would make the cross product below vanish, so +z stands in
  // for it.
  if (std::abs(glm::dot(f, glm::normalize(up))) > 0.9999f) up = glm::vec3(0, 0, 1);
  const glm::vec3 r = glm::normalize(glm::cross(up, f));
  const glm::vec3 u = glm::cross(f, r);
  set_rotation(glm::normalize(glm::quat_cast(glm::mat3(r, u, f))));
}

void GameObject::attach(std::shared_ptr<Component> component) {
  // The owner and the list entry are set before registering, so the scene receives a component
  // that can already reach its object.
  component->owner_ = this;
  Component& c = *component;
  components_.push_back(std::move(component));
  scene_->register_component(c);
}

}  // namespace engine
