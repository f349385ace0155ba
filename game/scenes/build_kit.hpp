#pragma once
// Helpers for building scene objects out of content data.

#include <string>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/game_object.hpp"
#include "engine/core/render_model.hpp"
#include "engine/core/scene.hpp"
#include "engine/physics/physics.hpp"
#include "game/content/content.hpp"
#include "packages/vehicle/driving_camera.hpp"

namespace scenes {

inline glm::quat yaw_rotation(float yaw_degrees, float pitch_degrees = 0.0f) {
  const glm::quat yaw = glm::angleAxis(glm::radians(yaw_degrees), glm::vec3(0, 1, 0));
  const glm::quat pitch = glm::angleAxis(glm::radians(pitch_degrees), glm::vec3(1, 0, 0));
  // Pitch acts first, about the object's own x axis, and yaw then turns the tilted result about
  // the vertical. With the factors swapped, a pitch at yaw 90 would come out as a roll.
  return yaw * pitch;
}

// The colour of the way to go in the world: the guide arrow over the bus and
// the next stop's lit bay. A bright green reads against a blue sky, the grey
// road and the yellow bay paint alike.
inline constexpr glm::vec3 kGuideGreen{0.35f, 1.0f, 0.3f};

inline glm::vec4 rgba(const glm::vec3& c, float a = 1.0f) {
  return glm::vec4(c, a);
}

// A child object drawn as a primitive; `offset` is its local position.
inline engine::GameObject& mesh(engine::Scene& scene, engine::GameObject* parent,
                                const std::string& name, engine::MeshShape shape,
                                const glm::vec3& size, const glm::vec3& offset,
                                const glm::vec4& color, const std::string& texture = "") {
  auto& o = scene.create(name, parent);
  o.set_local_position(offset);
  auto& r = o.add_component<engine::MeshRenderer>();
  r.shape = shape;
  r.size = size;
  r.material.color = color;
  r.material.texture = texture;
  return o;
}

// Street furniture the bus and the walkers pass through but the driving
// camera must not enter: an upright capsule round the object's origin.
inline void sight_blocker(engine::GameObject& o, float radius, float height,
                          const glm::vec3& center = glm::vec3(0.0f)) {
  auto& c = o.add_component<engine::CapsuleCollider>();
  c.is_trigger = true;
  c.layer = vehicle::kSightLayer;
  c.radius = radius;
  c.height = height;
  c.center = center;
}

// Sets local values, so a pose given in map coordinates lands where it says only on an object
// whose parent is absent or untransformed.
inline void place(engine::GameObject& o, const content::Pose& pose) {
  o.set_local_position(pose.position);
  o.set_local_rotation(yaw_rotation(pose.yaw, pose.pitch));
}

}  // namespace scenes
