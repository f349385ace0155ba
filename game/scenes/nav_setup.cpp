#include "game/scenes/nav_setup.hpp"

namespace scenes {

// Filled in with the navigation service of engine/nav.
void register_walkable(engine::Scene& /*scene*/, const std::vector<WalkableQuad>& /*quads*/) {}

engine::Ref<engine::NavMeshAgent> add_walking_agent(engine::GameObject& /*passenger*/) {
  return {};
}

}  // namespace scenes
