#include "game/dialogs/controller_selection.hpp"

#include "engine/core/runtime.hpp"
#include "game/state/game_manager.hpp"
#include "game/state/saved_progress.hpp"
#include "packages/vehicle/controls.hpp"

namespace {

void Show(const engine::Ref<engine::Image>& image, const std::string& sprite) {
  if (engine::Image* i = image.get()) i->sprite = sprite;
}

// A confirmed choice steers the bus: without this the selector's choice would
// be kept but never used. Codes outside 0..2 mean buttons, as they show. (The
// saved choice is applied when the game starts, by the session.)
void ApplyToVehicle(std::int32_t n) {
  auto& controls = vehicle::ControlsSettings::instance();
  controls.steering_wheel = n == 1;
  controls.tilt = n == 2;
}

}  // namespace

void ControllerSelection::Start() {
  engine::GameObject* bus = scene().find_with_tag("Bus");
  engine::log(bus != nullptr ? bus->name() : std::string("Null"));
  GameManager& game = GameManager::Instance();
  game.controllerType = engine::prefs().get_int(saved_progress::kControllerType);
  SetController(game.controllerType);
}

void ControllerSelection::SetController(std::int32_t n) {
  if (n == 1) {
    Show(steer, steerAlter);
    Show(buttons, buttonsNoSelected);
    Show(tilt, tiltNoSelected);
  } else if (n == 2) {
    Show(tilt, tiltAlter);
    Show(buttons, buttonsNoSelected);
    Show(steer, steerNoSelected);
  } else {
    Show(buttons, buttonsAlter);
    Show(tilt, tiltNoSelected);
    Show(steer, steerNoSelected);
  }
}

void ControllerSelection::ControllerButtons(const std::string& name) {
  GameManager& game = GameManager::Instance();
  if (name == "Tilt" || name == "Steer" || name == "Buttons") {
    game.controllerType = name == "Tilt" ? 2 : name == "Steer" ? 1 : 0;
    SetController(game.controllerType);
  } else if (name == "OK") {
    game_object().set_active(false);
    engine::prefs().set_int(saved_progress::kControllerType, game.controllerType);
    ApplyToVehicle(game.controllerType);
  }
}
