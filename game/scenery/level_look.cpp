/*
 * Applies the current level's night and rain to the scene each frame, then passes the rain on to
 * the bus if there is one.
 */
#include "game/scenery/level_look.hpp"

#include "engine/core/game_object.hpp"
#include "engine/core/scene.hpp"
#include "game/mission/game_controller.hpp"
#include "game/state/game_manager.hpp"
#include "packages/vehicle/vehicle_controller.hpp"
#include "packages/vehicle/wipers.hpp"

void LevelLook::Update() {
  // A negative level turns into a huge index here, so it falls outside both lists and gives a dry
  // day.
  const auto level = static_cast<std::size_t>(GameManager::Instance().mission_no);
  engine::RenderSettings& look = scene().render_settings();
  look.night = level < night_by_level.size() && night_by_level[level];
  look.rain = level < rain_by_level.size() ? rain_by_level[level] : 0.0f;
  const GameController* gc = controller.get();
  engine::GameObject* bus = gc ? gc->bus.get() : nullptr;
  // The scene's look is already set by now, so it does not depend on a bus.
  if (!bus) return;
  if (auto* drive = bus->get_component<vehicle::VehicleController>())
    drive->road_grip = vehicle::road_grip_in_rain(look.rain);
  if (auto* wipers = bus->get_component<vehicle::Wipers>()) wipers->rain = look.rain;
}
