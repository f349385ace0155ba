#include "game/scenes/nav_setup.hpp"

#include <cmath>

#include "engine/nav/nav_mesh.hpp"
#include "engine/nav/nav_mesh_agent.hpp"

namespace scenes {

void register_walkable(engine::Scene& scene, const std::vector<WalkableQuad>& quads) {
  auto& nav = scene.service<engine::NavMeshWorld>();
  for (const auto& q : quads) {
    // A thin slab whose top is the walking surface.
    const glm::vec2 c = (q.corners[0] + q.corners[1] + q.corners[2] + q.corners[3]) * 0.25f;
    const glm::vec2 along = q.corners[3] - q.corners[0];
    const glm::vec2 across = q.corners[1] - q.corners[0];
    const float yaw = std::atan2(along.x, along.y);
    const glm::quat r = glm::angleAxis(yaw, glm::vec3(0, 1, 0));
    nav.add_walkable_box({c.x, q.height - 0.1f, c.y},
                         {glm::length(across) * 0.5f, 0.1f, glm::length(along) * 0.5f}, r);
  }
}

engine::Ref<engine::NavMeshAgent> add_walking_agent(engine::GameObject& passenger) {
  auto& agent = passenger.add_component<engine::NavMeshAgent>();
  agent.speed = 1.6f;
  // Walk right onto the seat or spot: an agent halted at a stopping distance
  // sits a rounding error either side of it, and the arrival test needs it
  // not to be farther.
  agent.stopping_distance = 0.0f;
  return &agent;
}

}  // namespace scenes
