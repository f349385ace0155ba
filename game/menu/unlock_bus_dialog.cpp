#include "game/menu/unlock_bus_dialog.hpp"

#include "engine/core/runtime.hpp"
#include "game/state/game_manager.hpp"

void UnLockBusDialog::Buttons(const std::string& name) {
  if (name == "UnLockBus") {
    GameManager::Instance().isToBusUnLock = true;
    // The menu scene answers to "MainMenu" as well; a build that lacks the
    // alias still gets the player to the garage.
    engine::load_scene(engine::runtime().has_scene("MainMenu") ? "MainMenu" : "NewMenu");
  } else if (name == "Close") {
    game_object().set_active(false);
  }
}
