/*
 * Each update walks the stops in list order, switches their highlights on or off, then pulses the
 * fill of the one left on. At most one is lit: that of the first active stop, and only with a bus
 * within range.
 */
#include "game/guide/bay_highlight.hpp"

#include <cmath>
#include <numbers>

#include <glm/glm.hpp>

#include "engine/core/render_model.hpp"
#include "engine/core/runtime.hpp"
#include "game/mission/game_controller.hpp"
#include "game/state/game_manager.hpp"

void BayHighlight::Update() {
  const GameController* gc = controller.get();
  const engine::GameObject* bus = gc ? gc->bus.get() : nullptr;
  engine::GameObject* lit = nullptr;
  bool next_found = false;
  for (const auto& ref : GameManager::Instance().bus_stops) {
    engine::GameObject* stop = ref.get();
    if (!stop) continue;
    engine::GameObject* mark = stop->find_child(kChild);
    // The next stop is the first one still waiting for the bus.
    const bool next = !next_found && stop->active_in_hierarchy();
    // A next stop without a highlight still ends the search, so no later stop lights up in its
    // place.
    next_found = next_found || next;
    bool on = false;
    if (mark && next && bus) {
      const glm::vec3 d = mark->position() - bus->position();
      on = glm::length(glm::vec2(d.x, d.z)) <= range_metres;
    }
    if (mark) mark->set_active(on);
    if (on) lit = stop;
  }
  lit_ = lit ? lit->ref() : engine::Ref<engine::GameObject>{};
  if (!lit) return;
  // The highlight is there to search: lit is only set for a stop whose mark was found.
  if (engine::GameObject* fill = lit->find_child(kChild)->find_child(kFill))
    if (auto* r = fill->get_component<engine::MeshRenderer>()) {
      // The sine is moved from -1..1 to 0..1: at 0, k is 0.5 and the default alpha 0.425.
      const double phase = engine::runtime().unscaled_time() * pulse_hz * 2.0 * std::numbers::pi;
      const float k = 0.5f + 0.5f * static_cast<float>(std::sin(phase));
      r->material.color.a = fill_alpha_low + (fill_alpha_high - fill_alpha_low) * k;
    }
}
