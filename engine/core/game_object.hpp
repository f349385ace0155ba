#pragma once
// Scene objects: a name, a tag, an active flag, a place in the hierarchy, a
// transform and components. A "transform" reference in game code is a
// Ref<GameObject>: the pose lives on the object itself.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"

namespace engine {

class Scene;

enum class Space { Self, World };

class GameObject : public Lifetime {
 public:
  GameObject(Scene& scene, std::string name);
  ~GameObject() override;

  // --- identity --------------------------------------------------------
  const std::string& name() const { return name_; }
  void set_name(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void set_tag(std::string tag) { tag_ = std::move(tag); }
  bool compare_tag(std::string_view tag) const { return tag_ == tag; }
  Scene& scene() const { return *scene_; }
  Ref<GameObject> ref() { return Ref<GameObject>(this, life_token()); }

  // --- activation ------------------------------------------------------
  bool active_self() const { return active_self_; }
  // Own flag and every ancestor's.
  bool active_in_hierarchy() const { return active_in_hierarchy_; }
  void set_active(bool active);

  // --- hierarchy -------------------------------------------------------
  GameObject* parent() const { return parent_; }
  // Reparents; with keep_world the world pose is kept (the default).
  void set_parent(GameObject* parent, bool keep_world = true);
  const std::vector<GameObject*>& children() const { return children_; }
  std::size_t child_count() const { return children_.size(); }
  // nullptr when out of range.
  GameObject* child(std::size_t index) const;
  // Direct child by name, or a path "a/b/c" through the hierarchy.
  GameObject* find_child(std::string_view name_or_path) const;
  // Depth-first search of every descendant.
  GameObject* find_descendant(std::string_view name) const;
  bool is_descendant_of(const GameObject& ancestor) const;

  // --- transform -------------------------------------------------------
  const glm::vec3& local_position() const { return local_position_; }
  const glm::quat& local_rotation() const { return local_rotation_; }
  const glm::vec3& local_scale() const { return local_scale_; }
  void set_local_position(const glm::vec3& p) { local_position_ = p; }
  void set_local_rotation(const glm::quat& r) { local_rotation_ = glm::normalize(r); }
  void set_local_scale(const glm::vec3& s) { local_scale_ = s; }

  glm::vec3 position() const;
  glm::quat rotation() const;
  glm::vec3 lossy_scale() const;
  void set_position(const glm::vec3& world);
  void set_rotation(const glm::quat& world);
  void set_position_and_rotation(const glm::vec3& p, const glm::quat& r) {
    set_position(p);
    set_rotation(r);
  }
  // Euler angles in degrees (x, then y, then z applied as in the rotation).
  glm::vec3 euler_angles() const;
  void set_euler_angles(const glm::vec3& degrees);

  glm::mat4 local_matrix() const;
  glm::mat4 world_matrix() const;
  glm::vec3 forward() const;  // +z
  glm::vec3 right() const;    // +x
  glm::vec3 up() const;       // +y
  glm::vec3 transform_point(const glm::vec3& local) const;
  glm::vec3 inverse_transform_point(const glm::vec3& world) const;

  void translate(const glm::vec3& delta, Space space = Space::Self);
  // Degrees about an axis of the object (Self) or of the world.
  void rotate(const glm::vec3& axis, float degrees, Space space = Space::Self);
  // Moves and turns the object around a world point about a world axis.
  void rotate_around(const glm::vec3& point, const glm::vec3& axis, float degrees);
  // Turns +z toward a world point; +y stays as close to world up as it can.
  void look_at(const glm::vec3& point, const glm::vec3& world_up = glm::vec3(0, 1, 0));

  // --- components ------------------------------------------------------
  template <class T, class... Args>
  T& add_component(Args&&... args) {
    auto component = std::make_shared<T>(std::forward<Args>(args)...);
    T& ref = *component;
    attach(std::move(component));
    return ref;
  }
  template <class T>
  T* get_component() const {
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroy_requested_) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> get_components() const {
    std::vector<T*> out;
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroy_requested_) out.push_back(t);
    return out;
  }
  // This object first, then its descendants depth-first.
  template <class T>
  T* get_component_in_children(bool include_inactive = true) const {
    if (!include_inactive && !active_in_hierarchy_) return nullptr;
    if (T* t = get_component<T>()) return t;
    for (GameObject* c : children_)
      if (T* t = c->get_component_in_children<T>(include_inactive)) return t;
    return nullptr;
  }
  template <class T>
  T* get_component_in_parent() const {
    for (const GameObject* o = this; o; o = o->parent_)
      if (T* t = o->get_component<T>()) return t;
    return nullptr;
  }
  const std::vector<std::shared_ptr<Component>>& components() const { return components_; }

  bool destroy_requested() const { return destroy_requested_; }

 private:
  friend class Scene;
  friend class Component;
  void attach(std::shared_ptr<Component> component);
  void refresh_active(bool parent_active);
  void collect_subtree(std::vector<GameObject*>& out);

  Scene* scene_;
  std::string name_;
  std::string tag_ = "Untagged";
  bool active_self_ = true;
  bool active_in_hierarchy_ = true;
  bool destroy_requested_ = false;
  GameObject* parent_ = nullptr;
  std::vector<GameObject*> children_;
  glm::vec3 local_position_{0.0f};
  glm::quat local_rotation_{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 local_scale_{1.0f};
  std::vector<std::shared_ptr<Component>> components_;
};

}  // namespace engine
