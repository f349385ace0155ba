/*
 * Adds the ride watcher and the star displays to a scene whose dialogs and lights already exist.
 * The watcher gets the controller and the crossings with lights; each closing dialog's panel then
 * gets a row of stars and a line of text tied to that one watcher. The tile stars are separate and
 * get only a level index and their images.
 */
#include "game/scenes/verdict_setup.hpp"

#include "engine/core/runtime.hpp"
#include "game/content/road_graph.hpp"
#include "game/mission/game_controller.hpp"
#include "game/scenery/traffic_light_system.hpp"
#include "game/scenes/ui_kit.hpp"
#include "game/verdict/ride_watcher.hpp"
#include "game/verdict/star_row.hpp"

namespace scenes {
namespace {

// Three stars side by side, centred in `row`.
std::array<engine::Ref<engine::Image>, 3> star_row(engine::Scene& scene, engine::GameObject& row,
                                                   const std::string& prefix, float size,
                                                   float gap) {
  std::array<engine::Ref<engine::Image>, 3> stars;
  for (int k = 0; k < 3; ++k) {
    // Star k sits k - 1 steps from the centre: size 44 with gap 6 gives x = -50, 0 and 50, 144
    // wide in all, inside the dialog row's 150.
    auto& star = ui::rect(scene, row, prefix + "Star" + std::to_string(k + 1),
                          {(size + gap) * static_cast<float>(k - 1), 0}, {size, size});
    stars[static_cast<std::size_t>(k)] = &ui::image(star, verdict::kStarDim, "star");
  }
  return stars;
}

void verdict_on(engine::Scene& scene, const std::string& panel_name, verdict::RideWatcher& watcher,
                glm::vec2 stars_at, glm::vec2 line_at, float line_width) {
  engine::GameObject* panel = scene.find(panel_name, true);
  // A missing panel costs only its own display: the warning is keyed by panel, and the watcher and
  // the other dialog are still set up.
  if (!panel) {
    engine::warn_once("verdict:" + panel_name, "no " + panel_name + " to show the verdict on");
    return;
  }
  auto& row = ui::rect(scene, *panel, "VerdictStars", stars_at, {150, 44});
  auto& shown = row.add_component<verdict::VerdictPanel>();
  shown.watcher = &watcher;
  shown.stars = star_row(scene, row, "Verdict", 44.0f, 6.0f);
  // The line is a child of the panel, not of the row, so line_at is measured from the panel's
  // centre, as stars_at is.
  shown.line = &ui::label(scene, *panel, "VerdictLine", "", line_at, {line_width, 24}, 20.0f,
                          {1.0f, 0.92f, 0.6f, 1.0f});
}

}  // namespace

void build_ride_verdict(engine::Scene& scene, const content::Content& content, GameController& gc) {
  auto& object = scene.create("RideWatcher");
  auto& watcher = object.add_component<verdict::RideWatcher>();
  watcher.gameController = &gc;
  const content::RoadGraph graph(content.city.roads);
  for (const auto& group : content.city.traffic_lights) {
    const int node = graph.node_index(group.node);
    engine::GameObject* lights = scene.find(group.name, true);
    if (node < 0 || !lights) continue;
    verdict::Crossing crossing;
    crossing.centre = graph.nodes()[static_cast<std::size_t>(node)];
    crossing.half = content.city.roads.half_width();
    crossing.lights = lights->get_component<TrafficLightSystem>();
    watcher.crossings.push_back(crossing);
  }
  // Beside the fare and the time left; the line under them, above the
  // new-bus notice.
  verdict_on(scene, "MissionCompleteDialogPanel", watcher, {295, 120}, {0, 9}, 700);
  // Between the words and the buttons.
  verdict_on(scene, "TutorialCompleteDialogPanel", watcher, {0, -15}, {0, -55}, 580);
}

void build_tile_stars(engine::Scene& scene, engine::GameObject& tile, const std::string& prefix,
                      int level) {
  // Three stars of 18 with two gaps of 1 fill the width of 56 exactly.
  auto& row = ui::anchored(scene, tile, prefix + "Stars", {1, 1}, {-6, -2}, {56, 18});
  auto& best = row.add_component<verdict::BestStars>();
  best.level = level;
  best.stars = star_row(scene, row, prefix, 18.0f, 1.0f);
}

}  // namespace scenes
