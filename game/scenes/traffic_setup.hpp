#pragma once
// The traffic spawner of the gameplay scene, fed with the city's road graph.

#include "engine/core/game_object.hpp"
#include "engine/core/scene.hpp"
#include "game/content/content.hpp"

namespace scenes {
engine::GameObject& build_traffic_spawner(engine::Scene& scene, const content::Content& content);
}  // namespace scenes
