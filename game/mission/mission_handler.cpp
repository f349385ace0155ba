#include "game/mission/mission_handler.hpp"

#include <cstddef>
#include <string>

#include "engine/anim/animator.hpp"
#include "engine/core/runtime.hpp"
#include "game/bus/bus_passanger.hpp"
#include "game/state/game_manager.hpp"
#include "game/state/saved_progress.hpp"

namespace {

// Where passenger i of a level boards and gets off. Levels 10 to 14 leave
// passengers from index 6 on as the scene set them (assigned = false).
struct Stops {
  bool assigned;
  const char* pick;
  const char* drop;
  // Written before the assignment; nullptr for none.
  const char* log_line;
};

Stops StopsFor(std::int32_t level, std::size_t i) {
  if (level <= 4) return {true, "StopA(Clone)", "StopB(Clone)", nullptr};
  if (level <= 9) {
    // From level 5 on the later passengers wait at the second stop; on level 6
    // one passenger earlier.
    const std::size_t first_at_d = level == 6 ? 2 : 3;
    return {true, i < first_at_d ? "StopA(Clone)" : "NewStopD(Clone)", "StopB(Clone)", nullptr};
  }
  if (i <= 1) return {true, "NewStopD(Clone)", "StopB(Clone)", nullptr};
  if (i == 2) return {true, "NewStopD(Clone)", "NewStopE(Clone)", "Called"};
  if (i <= 5) return {true, "NewStopF(Clone)", "StopB(Clone)", nullptr};
  return {false, nullptr, nullptr, nullptr};
}

void warn(const std::string& key, const std::string& line) {
  engine::warn_once("MissionHandler." + key, line);
}

}  // namespace

void MissionHandler::Awake() {
  GameManager& game = GameManager::Instance();
  // The list outlives scenes and levels and the bus indexes it from 0 for
  // this route, so whatever an earlier route left must go first.
  game.bus_stops.clear();

  if (game.is_continuou) {
    current_bus = engine::find(game.bus_name);
    engine::log(current_bus ? current_bus->name() : std::string());
  }

  PlacePassengers();
  if (game.mission_no < 0 || game.mission_no >= saved_progress::kLevelCount) return;
  AssignPassengers();
  CreateStops();
}

void MissionHandler::PlacePassengers() {
  for (std::size_t i = 0; i < passanger_pos.size(); ++i) {
    engine::GameObject* spot = passanger_pos[i].get();
    engine::GameObject* person = i < passanger.size() ? passanger[i].get() : nullptr;
    if (!spot || !person) {
      warn("place" + std::to_string(i), game_object().name() + ": passenger " + std::to_string(i) +
                                            " or its waiting point is missing; not placed");
      continue;
    }
    person->set_position(spot->position());
    person->set_rotation(spot->rotation());
  }
}

void MissionHandler::AssignPassengers() {
  const std::int32_t level = GameManager::Instance().mission_no;
  for (std::size_t i = 0; i < passanger.size(); ++i) {
    engine::GameObject* person = passanger[i].get();
    if (!person) {
      warn("passanger" + std::to_string(i),
           game_object().name() + ": passenger entry " + std::to_string(i) + " is empty");
      continue;
    }
    person->set_active(true);
    auto* rider = person->get_component<BusPassanger>();
    if (rider) {
      rider->isToWalk = false;
      // The animator the passenger drives its walk through, not merely the
      // first one on its object.
      if (engine::Animator* anim = rider->anim.get()) anim->set_bool("Walk", false);
    }
    if (level == 8) engine::log(std::to_string(passanger.size()));
    const Stops stops = StopsFor(level, i);
    if (stops.log_line) engine::log(stops.log_line);
    if (!stops.assigned) continue;
    if (!rider) {
      warn("rider" + person->name(), person->name() + " has no BusPassanger; it never rides");
      continue;
    }
    rider->pickStop = stops.pick;
    rider->dropStop = stops.drop;
  }
}

void MissionHandler::CreateStops() {
  GameManager& game = GameManager::Instance();
  const bool chatty = game.mission_no == 3;
  for (std::size_t k = 0; k < busstops_pos.size(); ++k) {
    if (chatty) engine::log("Mission 1");
    engine::GameObject* place = busstops_pos[k].get();
    const engine::Template* stop_template = k < busstops.size() ? busstops[k] : nullptr;
    if (!place || !stop_template) {
      // An empty entry keeps the later stops on the indices their
      // placeholders and dwell times have; the bus skips an empty stop.
      warn("stop" + std::to_string(k), game_object().name() + ": stop " + std::to_string(k) +
                                           " has no template or placeholder; it is left empty");
      game.bus_stops.emplace_back();
      continue;
    }
    engine::GameObject& stop =
        engine::runtime().instantiate(*stop_template, place->position(), place->rotation());
    // Named as made, before putting it away can log anything of its own.
    if (chatty) engine::log(stop.name());
    game.bus_stops.push_back(stop.ref());
    if (k >= 1) stop.set_active(false);
  }
}
