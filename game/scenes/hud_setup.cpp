#include "game/scenes/hud_setup.hpp"

#include <memory>

#include "game/content/road_graph.hpp"
#include "game/dialogs/how_to_play.hpp"
#include "game/guide/route_guide.hpp"
#include "game/guide/tutorial_coach.hpp"
#include "game/hud/boarding_panel.hpp"
#include "game/hud/speedometer.hpp"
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

void build_speedometer(engine::Scene& scene, engine::GameObject& hud, GameController& gc) {
  // Bottom middle: between the on-screen steering and the pedals where they
  // are shown, and where the eye drops from the road ahead.
  auto& panel = ui::anchored(scene, hud, "Speedometer", {0.5f, 0}, {0, 44}, {250, 64});
  ui::image(panel, {0, 0, 0, 0.5f}, "panel");
  auto& meter = panel.add_component<Speedometer>();
  meter.controller = &gc;
  meter.speed_text = &ui::label(scene, panel, "SpeedText", "0 km/h", {-24, 0}, {190, 60}, 36.0f);
  meter.gear_text = &ui::label(scene, panel, "GearText", "D", {92, 0}, {50, 60}, 36.0f,
                               {0.3f, 0.85f, 1.0f, 1.0f});
}

void build_boarding_panel(engine::Scene& scene, engine::GameObject& hud, GameController& gc) {
  auto& panel = ui::anchored(scene, hud, "BoardingPanel", {0.5f, 0}, {0, 140}, {480, 76});
  ui::image(panel, {0, 0, 0, 0.55f}, "panel");
  // On the HUD itself: the panel it shows and hides is switched off between stops.
  auto& boarding = hud.add_component<BoardingPanel>();
  boarding.controller = &gc;
  boarding.panel = &panel;
  boarding.text = &ui::label(scene, panel, "BoardingText", "", {0, 14}, {460, 36}, 26.0f);
  auto& frame = ui::rect(scene, panel, "BoardingBarFrame", {0, -20}, {420, 14});
  ui::image(frame, {1, 1, 1, 0.2f}, "bar");
  auto& fill = ui::image(ui::full(scene, frame, "BoardingBar"), {0.3f, 0.85f, 1.0f, 1.0f}, "bar");
  fill.fill = engine::Image::Fill::Horizontal;
  boarding.bar = &fill;
  panel.set_active(false);
}

namespace {
engine::Text* text_of(engine::GameObject& label) {
  if (auto* t = label.get_component<engine::Text>()) return t;
  for (std::size_t i = 0; i < label.child_count(); ++i)
    if (auto* t = label.child(i)->get_component<engine::Text>()) return t;
  return nullptr;
}
}  // namespace

TutorialCoach& build_tutorial_coach(engine::Scene& scene, engine::GameObject& host, HowToPlay& how,
                                    GameController& gc, RouteGuide& guide,
                                    engine::GameObject& open_label,
                                    engine::GameObject& close_label) {
  auto& coach = host.add_component<TutorialCoach>();
  coach.howToPlay = &how;
  coach.controller = &gc;
  coach.guide = &guide;
  // Where the tutorial's own hints sit: below the bars, above the bus.
  auto& panel = ui::anchored(scene, host, "CoachHint", {0.5f, 0.5f}, {0, 56}, {860, 64});
  ui::image(panel, {0, 0, 0, 0.55f}, "panel");
  coach.hint = &ui::label(scene, panel, "CoachHintText", "", {0, 0}, {840, 64}, 32.0f);
  panel.set_active(false);
  coach.panel = &panel;
  coach.open_doors_label = text_of(open_label);
  coach.close_doors_label = text_of(close_label);
  return coach;
}

}  // namespace scenes
