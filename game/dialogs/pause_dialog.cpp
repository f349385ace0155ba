#include "game/dialogs/pause_dialog.hpp"

#include "engine/core/runtime.hpp"

// Slowed, not stopped: the world keeps creeping along at a ten-thousandth.
void PauseDialog::OnEnable() {
  engine::set_time_scale(0.0001);
}

void PauseDialog::Buttons(const std::string& name) {
  if (name == "Resume") {
    game_object().set_active(false);
    engine::set_time_scale(1.0);
  } else if (name == "Restart") {
    engine::load_scene(engine::active_scene_name());
  } else if (name == "Home") {
    engine::load_scene("NewMenu");
  }
}
