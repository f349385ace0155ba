#include "game/hud/speedometer.hpp"

#include <cmath>

#include "engine/core/game_object.hpp"
#include "engine/core/runtime.hpp"
#include "game/mission/game_controller.hpp"
#include "packages/vehicle/vehicle_controller.hpp"

std::string Speedometer::SpeedWords(float forward_speed, saved_settings::SpeedUnit units) {
  const bool mph = units == saved_settings::SpeedUnit::Mph;
  // Metres a second to kilometres or (international) miles an hour.
  const float per_hour = mph ? 3600.0f / 1609.344f : 3.6f;
  const long shown = std::lround(std::fabs(forward_speed) * per_hour);
  return std::to_string(shown) + " " + saved_settings::SpeedUnitName(units);
}

std::string Speedometer::Gear(float forward_speed, bool reversing) {
  // A bus rolling back with the brake off is still in drive: only the
  // reverse the player asked for reads R.
  return reversing || forward_speed < -0.5f ? "R" : "D";
}

void Speedometer::Update() {
  const GameController* gc = controller.get();
  const engine::GameObject* bus = gc ? gc->bus.get() : nullptr;
  const auto* vc = bus ? bus->get_component<vehicle::VehicleController>() : nullptr;
  const float v = vc ? vc->forward_speed() : 0.0f;
  const bool reversing = vc && vc->reversing();
  if (engine::Text* t = speed_text.get())
    t->text = SpeedWords(v, saved_settings::Units(engine::prefs()));
  if (engine::Text* t = gear_text.get()) t->text = Gear(v, reversing);
}
