#pragma once
// The traffic spawner of the gameplay scene, fed with the city's road graph.

#include <memory>

#include "engine/core/game_object.hpp"
#include "engine/core/scene.hpp"
#include "game/content/content.hpp"

namespace traffic {
class RoadGraph;
}

namespace scenes {
// The traffic lanes: the inner lane of each road (the kerb-side lane belongs
// to the buses), junction connectors, and signals switched by the city's
// traffic lights (built before this is called).
std::shared_ptr<traffic::RoadGraph> traffic_roads(engine::Scene& scene,
                                                  const content::Content& content);
engine::GameObject& build_traffic_spawner(engine::Scene& scene, const content::Content& content);
}  // namespace scenes
