#pragma once
// The driving aids of the gameplay HUD: the route guidance (the guide, the
// line it lays on the maps and its panel), the speedometer, the boarding
// panel and the tutorial's coach.

#include <string>

#include "engine/core/game_object.hpp"
#include "engine/core/scene.hpp"
#include "game/content/content.hpp"

class GameController;
class HowToPlay;
class RouteArrow;
class RouteGuide;
class TutorialCoach;

namespace scenes {

RouteGuide& build_route_guide(engine::Scene& scene, engine::GameObject& hud, GameController& gc,
                              const content::Content& content);
// The guide's arrow over the bus, pointing along the way.
RouteArrow& build_route_arrow(engine::Scene& scene, RouteGuide& guide, GameController& gc);
// The speed and gear at the bottom of the screen.
void build_speedometer(engine::Scene& scene, engine::GameObject& hud, GameController& gc);
// Riders still getting on and off while the doors are open, above it.
void build_boarding_panel(engine::Scene& scene, engine::GameObject& hud, GameController& gc);
// A tutorial hint: a panel named `name` holding the label `name`+"Text",
// placed clear of the bus, the arrow over it and a stop's shelter.
engine::GameObject& tutorial_hint(engine::Scene& scene, engine::GameObject& parent,
                                  const std::string& name, const std::string& caption);
// The tutorial's step-by-step hints, on the tutorial's own object `host`,
// in the place of its hint labels; `open_label` and `close_label` are the
// tutorial's door labels, which the coach words for the controls in use.
TutorialCoach& build_tutorial_coach(engine::Scene& scene, engine::GameObject& host, HowToPlay& how,
                                    GameController& gc, RouteGuide& guide,
                                    engine::GameObject& open_label,
                                    engine::GameObject& close_label);

}  // namespace scenes
