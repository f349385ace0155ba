#pragma once
// Object templates of the gameplay scene: the six buses ("Buses/KivBus1" ..
// "Buses/KivBus6"), the stops ("Stops/StopA" ...) and the passenger figure.

#include <string>

#include "engine/core/game_object.hpp"
#include "engine/core/scene.hpp"
#include "game/content/content.hpp"

namespace scenes {

inline std::string bus_template_path(const std::string& bus_name) {
  return "Buses/" + bus_name;
}
inline std::string stop_template_path(const std::string& stop) {
  return "Stops/" + stop;
}

// Seats, in the bus's frame, for `count` riders: two rows along the aisle.
std::vector<glm::vec3> seat_positions(const content::Bus& bus);

engine::GameObject& build_bus(engine::Scene& scene, const content::Bus& bus);
// The bus's look alone (the garage's showroom models).
void add_bus_look(engine::Scene& scene, engine::GameObject& root, const content::Bus& bus);
engine::GameObject& build_stop(engine::Scene& scene, const content::StopTemplate& stop);
// The stop's shelter, sign and paved platform, in the stop's frame under
// `parent`: they stay in the street while the stop's own object comes and goes.
engine::GameObject& build_stop_furniture(engine::Scene& scene, engine::GameObject* parent,
                                         const std::string& name,
                                         const content::StopTemplate& stop);
// A passenger of a level, inactive until the route set-up wakes it.
engine::GameObject& build_passenger(engine::Scene& scene, engine::GameObject* parent,
                                    const content::Passenger& p);
// A walker of the city or a level (tag "Pedestrain" or "FemalePedestrain").
engine::GameObject& build_walker(engine::Scene& scene, engine::GameObject* parent,
                                 const content::Walker& w);

}  // namespace scenes
