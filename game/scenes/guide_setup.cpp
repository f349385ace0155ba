#include "game/scenes/guide_setup.hpp"

#include <memory>

#include "game/content/road_graph.hpp"
#include "game/guide/route_guide.hpp"
#include "game/mission/game_controller.hpp"
#include "game/scenes/ui_kit.hpp"
#include "packages/minimap/minimap.hpp"

namespace scenes {

RouteGuide& build_route_guide(engine::Scene& scene, engine::GameObject& hud, GameController& gc,
                              const content::Content& content) {
  auto& holder = scene.create("RouteGuide");
  auto& guide = holder.add_component<RouteGuide>();
  guide.graph = std::make_shared<const content::RoadGraph>(content.city.roads);
  guide.controller = &gc;
  guide.line = &holder.add_component<minimap::MapRoute>();

  // Top middle, under the level banner: the first place a driver's eye goes
  // from the road, and clear of the bars, the coins and the controls.
  auto& panel = ui::anchored(scene, hud, "RoutePanel", {0.5f, 1}, {0, -124}, {460, 84});
  ui::image(panel, {0, 0, 0, 0.5f}, "panel");
  guide.panel = &panel;
  guide.turn_arrow = &ui::image(ui::rect(scene, panel, "RouteArrow", {-186, 0}, {60, 60}),
                                {0.3f, 0.85f, 1.0f, 1.0f}, "arrow_up");
  guide.turn_text = &ui::label(scene, panel, "RouteTurnText", "", {34, 14}, {370, 40}, 30.0f);
  guide.distance_text = &ui::label(scene, panel, "RouteDistanceText", "", {34, -22}, {370, 30},
                                   22.0f, {0.85f, 0.9f, 0.95f, 1.0f});
  panel.set_active(false);
  return guide;
}

}  // namespace scenes
