#pragma once
// The walkable ground handed to the navigation mesh, and the agents that walk
// on it. The mesh is baked from these areas when the scene has been built.

#include <vector>

#include <glm/glm.hpp>

#include "engine/core/game_object.hpp"
#include "engine/core/ref.hpp"
#include "engine/core/scene.hpp"

namespace engine {
class NavMeshAgent;
}

namespace scenes {

// A flat walkable quad on the ground: four corners (x, z) in order.
struct WalkableQuad {
  glm::vec2 corners[4];
  float height = 0.0f;
};

// Registers the areas with the scene's navigation service.
void register_walkable(engine::Scene& scene, const std::vector<WalkableQuad>& quads);
// A navigation agent for a passenger (speed, stopping distance, radius).
engine::Ref<engine::NavMeshAgent> add_walking_agent(engine::GameObject& passenger);

}  // namespace scenes
