#include "game/hud/back_key_pause.hpp"

#include "engine/core/runtime.hpp"
#include "game/dialogs/pause_dialog.hpp"
#include "game/mission/game_controller.hpp"

void BackKeyPause::Update() {
  GameController* gc = controller.get();
  engine::GameObject* pause = pauseDialog.get();
  if (!gc || !pause) return;
  const engine::GameObject* black = gc->blackImage.get();
  const bool blackout = black && black->active_self();
  // The parking cut lifts its blackout on a timer in game time, which the
  // pause all but stops: paused under it, the screen would stay black. So a
  // pause asked for during the cut, by whatever way, waits for it to end.
  if (blackout && pause->active_self()) {
    if (PauseDialog* dialog = pause->get_component<PauseDialog>()) dialog->Buttons("Resume");
    pause_after_cut_ = true;
  }
  const bool asked = engine::input().back_key_down() || engine::input().key_down(pause_key);
  // The key that opened the pause closes it, as a player expects of a menu.
  if (asked && !blackout && pause->active_self()) {
    for (const auto& dialog : over)
      if (engine::GameObject* d = dialog.get(); d && d->active_self()) {
        d->set_active(false);
        return;
      }
    if (PauseDialog* dialog = pause->get_component<PauseDialog>()) dialog->Buttons("Resume");
    return;
  }
  if (blackout) {
    if (asked) pause_after_cut_ = true;
    return;
  }
  if (!asked && !pause_after_cut_) return;
  pause_after_cut_ = false;
  if (pause->active_self() || engine::time_scale() != 1.0) return;
  // A dry tank waiting for its refill has not failed: the player may pause.
  if (gc->isMissionComplete || (gc->isMissionFailed && !gc->HaltedByEmptyTank())) return;
  pause->set_active(true);
}
