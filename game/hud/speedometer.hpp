#pragma once
// The HUD's speedometer: the bus's speed in the player's units (km/h or
// mph, as the settings say at that moment) and the gear it is in (D driving
// forward, R reversing), so a player can judge a corner or a stop.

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

  void Update() override;

  // The readings for a forward speed in m/s (negative going backwards).
  static std::string SpeedWords(float forward_speed,
                                saved_settings::SpeedUnit units = saved_settings::SpeedUnit::Kmh);
  static std::string Gear(float forward_speed, bool reversing);
};
