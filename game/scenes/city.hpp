#pragma once
// The city of the gameplay scene: ground, roads, sidewalks, blocks, water,
// fuel stations, traffic lights, walkers, parking markers and the sky dome,
// with their physics and the walkable areas of the navigation mesh.

#include <vector>

#include "engine/core/scene.hpp"
#include "game/content/content.hpp"
#include "game/scenes/nav_setup.hpp"

namespace scenes {

struct CityParts {
  std::vector<WalkableQuad> walkable;  // sidewalks and plazas
  engine::GameObject* sky_dome = nullptr;
};

CityParts build_city(engine::Scene& scene, const content::Content& content);

// Where the hedge round the city stands: the inner faces of its west, east
// and north runs (and the south one too for a city without a harbour). It
// leaves room round every road, sidewalk, block, plaza and fuel station.
content::Rect2 city_edge(const content::City& city);
constexpr float kCityEdgeThickness = 1.2f;
constexpr float kCityEdgeHeight = 1.5f;

// Walkable quads of a stop platform placed at `pose`.
WalkableQuad stop_platform(const content::StopTemplate& stop, const content::Pose& pose);

}  // namespace scenes
