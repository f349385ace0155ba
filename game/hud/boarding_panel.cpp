/*
 * Each frame this reads the remaining dwell from the bus controller, shows or hides the panel, and
 * counts the walking riders into two numbers that Words turns into text. Only those counts are
 * kept here, and they hold their last values while the panel is hidden.
 */
#include "game/hud/boarding_panel.hpp"

#include <algorithm>

#include "game/bus/bus_controller.hpp"
#include "game/bus/bus_passanger.hpp"
#include "game/mission/game_controller.hpp"
#include "game/mission/mission_handler.hpp"

std::string BoardingPanel::Words(int boarding, int alighting) {
  if (boarding == 0 && alighting == 0) return "Everyone is in place";
  // Two on and one off gives "Getting on: 2   Getting off: 1"; a zero side is left out.
  std::string s;
  if (boarding > 0) s = "Getting on: " + std::to_string(boarding);
  if (alighting > 0)
    s += (s.empty() ? "" : "   ") + std::string("Getting off: ") + std::to_string(alighting);
  return s;
}

void BoardingPanel::Update() {
  const GameController* gc = controller.get();
  const BusController* bc = gc ? gc->busController.get() : nullptr;
  const double left = bc ? bc->dwell_left() : 0.0;
  // The doors are open and the dwell runs.
  const bool serving = gc && !gc->isDoorOpen && left > 0.0;
  if (engine::GameObject* p = panel.get()) p->set_active(serving);
  if (!serving) return;
  boarding_ = alighting_ = 0;
  // bc cannot be null here: without it left is 0 and serving is false.
  if (const MissionHandler* route = bc->route())
    for (const auto& entry : route->passanger) {
      const engine::GameObject* o = entry.get();
      const BusPassanger* rider = o ? o->get_component<BusPassanger>() : nullptr;
      if (!rider || !rider->isToWalk) continue;
      if (rider->going_to_seat())
        ++boarding_;
      else
        ++alighting_;
    }
  if (engine::Text* t = text.get()) t->text = Words(boarding_, alighting_);
  if (engine::Image* b = bar.get()) {
    // The tiny floor prevents a division by zero. With a dwell of 8 s and 2 s left, the bar is
    // filled to 0.75.
    const double total = std::max(bc->dwell_seconds(), 1e-6);
    b->set_fill_amount(static_cast<float>(1.0 - left / total));
  }
}
