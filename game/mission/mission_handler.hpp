#pragma once
// The route record of one level, on the level object: passengers and their
// waiting points, stop templates and placements, dwell times, the final stop,
// the fare and the time limit. When the level object first becomes active it
// sets the route up: places and wakes the passengers, assigns each its
// boarding and drop-off stop, and creates the stop objects, of which only the
// first is active.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/ref.hpp"

namespace engine {
struct Template;
}

class MissionHandler : public engine::Component {
 public:
  // Passengers; each carries a BusPassanger and an Animator ("Walk").
  std::vector<engine::Ref<engine::GameObject>> passanger{engine::Ref<engine::GameObject>{}};
  // Stop object templates in route order (registered with the runtime, e.g.
  // under "Stops/StopA"); an instance is named "StopA(Clone)".
  std::vector<const engine::Template*> busstops{nullptr};
  // Waiting point of passanger[i].
  std::vector<engine::Ref<engine::GameObject>> passanger_pos{engine::Ref<engine::GameObject>{}};
  // Placement of stop k; its first five children are the alighting spots.
  std::vector<engine::Ref<engine::GameObject>> busstops_pos{engine::Ref<engine::GameObject>{}};
  // Dwell time of each stop, seconds.
  std::vector<float> stopTimer;
  // Object name of the final stop instance, e.g. "StopB(Clone)".
  std::string last_stop;
  // Coins paid for completing the level.
  std::int32_t fair = 0;
  engine::Ref<engine::GameObject> bus_init_pos;
  std::int32_t missionMinutes = 0;
  std::int32_t missionSeconds = 0;

  // The set-up runs here: at the level object's first activation only.
  void Awake() override;

  // The bus object found by name when the game state asks to continue.
  engine::GameObject* current_bus_object() const { return current_bus.get(); }

 private:
  void PlacePassengers();
  void AssignPassengers();
  void CreateStops();

  engine::Ref<engine::GameObject> current_bus;
};
