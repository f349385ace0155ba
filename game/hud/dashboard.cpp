/*
 * Each frame Update reaches the bus through the controller, fills three gauges and colours three
 * lamps from what ReadLamps returns. A missing controller, bus or component reads as zero or dark,
 * so the display is still written and does not keep old values.
 */
#include "game/hud/dashboard.hpp"

#include <algorithm>
#include <cmath>

#include "game/bus/bus_controller.hpp"
#include "game/bus/bus_signals.hpp"
#include "game/mission/game_controller.hpp"
#include "packages/vehicle/vehicle_controller.hpp"

Dashboard::Lamps Dashboard::ReadLamps(const engine::GameObject* bus) {
  Lamps lamps;
  if (!bus) return lamps;
  if (const auto* bc = bus->get_component<BusController>())
    if (const engine::Animator* anim = bc->anim.get()) lamps.door = anim->get_bool("DoorOpen");
  if (const auto* signals = bus->get_component<BusSignals>()) {
    lamps.left = signals->left_lit();
    lamps.right = signals->right_lit();
  }
  return lamps;
}

void Dashboard::Update() {
  const GameController* gc = controller.get();
  const engine::GameObject* bus = gc ? gc->bus.get() : nullptr;
  const auto* vc = bus ? bus->get_component<vehicle::VehicleController>() : nullptr;
  // The sign is dropped so that reversing fills the gauge too.
  const float speed = vc ? std::fabs(vc->forward_speed()) : 0.0f;
  auto fill = [](engine::Ref<engine::Image>& gauge, float share) {
    if (engine::Image* img = gauge.get()) img->set_fill_amount(std::clamp(share, 0.0f, 1.0f));
  };
  // At the default scale 40 km/h (11.1 m/s) fills half the gauge. A scale of zero or less gives an
  // empty gauge, not a division by zero.
  fill(speed_gauge, full_scale_speed > 0.0f ? speed / full_scale_speed : 0.0f);
  fill(fuel_gauge, gc ? gc->fuel / 100.0f : 0.0f);
  fill(health_gauge, gc ? gc->health / 100.0f : 0.0f);
  const Lamps lamps = ReadLamps(bus);
  auto light = [this](engine::Ref<engine::Image>& lamp, bool on, const glm::vec4& lit) {
    if (engine::Image* img = lamp.get()) img->color = on ? lit : lamp_off;
  };
  light(door_lamp, lamps.door, door_lamp_lit);
  light(left_lamp, lamps.left, indicator_lit);
  light(right_lamp, lamps.right, indicator_lit);
}
