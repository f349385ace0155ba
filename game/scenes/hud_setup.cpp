#include "game/scenes/hud_setup.hpp"

#include <cmath>
#include <memory>

#include "game/content/road_graph.hpp"
#include "game/dialogs/how_to_play.hpp"
#include "game/guide/bay_highlight.hpp"
#include "game/guide/route_arrow.hpp"
#include "game/guide/route_guide.hpp"
#include "game/guide/tutorial_coach.hpp"
#include "game/hud/boarding_panel.hpp"
#include "game/hud/speedometer.hpp"
#include "game/mission/game_controller.hpp"
#include "game/scenes/build_kit.hpp"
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

  build_route_arrow(scene, guide, gc);
  // The next stop's bay lights up as the bus comes near.
  holder.add_component<BayHighlight>().controller = &gc;
  return guide;
}

RouteArrow& build_route_arrow(engine::Scene& scene, RouteGuide& guide, GameController& gc) {
  auto& holder = scene.create("RouteArrow");
  auto& arrow = holder.add_component<RouteArrow>();
  arrow.guide = &guide;
  arrow.controller = &gc;
  // A chevron of two bold bars, point up, each on a darker bar a little
  // larger behind it: the edge keeps it clear against a pale sky, the green
  // against dark walls and the night.
  auto& chevron = scene.create("RouteArrowChevron", &holder);
  const float width = 2.6f, height = 1.7f, bar = 0.55f, depth = 0.2f, rim = 0.12f;
  for (int side = -1; side <= 1; side += 2) {
    const glm::vec2 tip{0.0f, height * 0.5f}, end{side * width * 0.5f, -height * 0.5f};
    const glm::vec2 along = end - tip;
    const float length = glm::length(along) + bar * 0.5f;  // the two meet at the point
    const glm::vec2 mid = tip + along * 0.5f;
    // The bar's long axis (+y) turned onto the arm.
    const glm::quat turn = glm::angleAxis(std::atan2(-along.x, along.y), glm::vec3(0, 0, 1));
    auto& arm = scene.create(side < 0 ? "RouteArrowLeft" : "RouteArrowRight", &chevron);
    arm.set_local_position({mid.x, mid.y, 0.0f});
    arm.set_local_rotation(turn);
    auto flat = [](engine::GameObject& o) -> engine::MeshRenderer& {
      auto& r = *o.get_component<engine::MeshRenderer>();
      r.material.unlit = true;
      r.cast_shadow = false;
      return r;
    };
    flat(mesh(scene, &arm, "Face", engine::MeshShape::Box, {bar, length, depth}, {0, 0, 0},
              {kGuideGreen, 1.0f}));
    flat(mesh(scene, &arm, "Rim", engine::MeshShape::Box, {bar + 2 * rim, length + 2 * rim, depth},
              {0, 0, depth * 0.5f}, {0.04f, 0.2f, 0.08f, 1.0f}));
  }
  chevron.set_active(false);
  arrow.shape = &chevron;
  return arrow;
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

engine::GameObject& tutorial_hint(engine::Scene& scene, engine::GameObject& parent,
                                  const std::string& name, const std::string& caption) {
  // At the right, under the lights and pause buttons and over the door
  // button it so often names. Driving, the middle of the view is the bus,
  // the arrow over it and the road ahead; parked, the stop's camera looks
  // across the bus at the shelter, both in the middle and left of the view,
  // with only sky and the buildings beyond at the right.
  auto& t = ui::anchored(scene, parent, name, {1.0f, 0.5f}, {-30, 92}, {420, 112});
  ui::image(t, {0, 0, 0, 0.6f}, "panel");
  ui::label(scene, t, name + "Text", caption, {0, 0}, {396, 104}, 30.0f);
  return t;
}

TutorialCoach& build_tutorial_coach(engine::Scene& scene, engine::GameObject& host, HowToPlay& how,
                                    GameController& gc, RouteGuide& guide,
                                    engine::GameObject& open_label,
                                    engine::GameObject& close_label) {
  auto& coach = host.add_component<TutorialCoach>();
  coach.howToPlay = &how;
  coach.controller = &gc;
  coach.guide = &guide;
  // In the place of the tutorial's own hints.
  auto& panel = tutorial_hint(scene, host, "CoachHint", "");
  coach.hint = panel.find_child("CoachHintText")->get_component<engine::Text>();
  panel.set_active(false);
  coach.panel = &panel;
  coach.open_doors_label = text_of(open_label);
  coach.close_doors_label = text_of(close_label);
  return coach;
}

}  // namespace scenes
