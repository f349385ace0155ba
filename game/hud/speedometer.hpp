#pragma once
// The HUD's speedometer: the bus's speed in the player's units (km/h or
// mph, as the settings say at that moment) and the gear it is in (D driving
// forward, R reversing), so a player can judge a corner or a stop. Either
// side of the speed an arrow blinks with the bus's indicator on that side
// (both with the hazard lights): from the chase view the box sits over the
// bus's rear lamps.

#include <string>

#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"
#include "engine/ui/ui.hpp"
#include "game/state/saved_settings.hpp"

class GameController;

class Speedometer : public engine::Component {
 public:
  engine::Ref<GameController> controller;  // the bus
  engine::Ref<engine::Text> speed_text;
  engine::Ref<engine::Text> gear_text;
  engine::Ref<engine::Image> left_arrow;
  engine::Ref<engine::Image> right_arrow;
  glm::vec4 lit_color{0.35f, 0.95f, 0.4f, 1.0f};
  glm::vec4 dark_color{1.0f, 1.0f, 1.0f, 0.12f};

  void Update() override;

  // The readings for a forward speed in m/s (negative going backwards).
  static std::string SpeedWords(float forward_speed,
                                saved_settings::SpeedUnit units = saved_settings::SpeedUnit::Kmh);
  static std::string Gear(float forward_speed, bool reversing);
};
