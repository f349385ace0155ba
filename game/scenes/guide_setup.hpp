#pragma once
// The route guidance of the gameplay scene: the guide itself, the line it
// lays on the maps and its panel on the HUD.

#include "engine/core/game_object.hpp"
#include "engine/core/scene.hpp"
#include "game/content/content.hpp"

class GameController;
class RouteGuide;

namespace scenes {

RouteGuide& build_route_guide(engine::Scene& scene, engine::GameObject& hud, GameController& gc,
                              const content::Content& content);

}  // namespace scenes
