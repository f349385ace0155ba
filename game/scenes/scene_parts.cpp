/*
 * Small components turn the game's state into what the player sees: tutorial steps, door
 * positions, the coin count, the bus in the showroom, the level's text and night, the headlight
 * icon and the pause dialog. They do not call one another; they read the animator, the saved
 * coins, GameManager or GameController, usually once a frame in Update. References to other
 * objects are tested before use, so a part that is not wired up is skipped.
 */
#include "game/scenes/scene_parts.hpp"

#include <algorithm>

#include "engine/core/runtime.hpp"
#include "game/bus/passanger.hpp"
#include "game/dialogs/how_to_play.hpp"
#include "game/dialogs/pause_dialog.hpp"
#include "game/mission/game_controller.hpp"

namespace scenes {

// t_ restarts when SecondPart fires, so settings_at counts from the start and arrow_at from the
// trigger: with arrow_at 2 and a trigger at 7 seconds, the arrow comes at 9. If the trigger comes
// before settings_at, the settings step is skipped.
void TutorialAnimation::Update() {
  engine::Animator* a = anim.get();
  HowToPlay* tutorial = howToPlay.get();
  if (!a || !tutorial || !a->enabled()) return;
  t_ += engine::delta_time();
  const int fired = a->trigger_count("SecondPart");
  if (part_ == 1) {
    if (!settings_shown_ && t_ >= settings_at) {
      settings_shown_ = true;
      if (introLabel) introLabel->set_active(false);
      tutorial->EnableSettingDialog();
    }
    if (fired > seen_triggers_) {
      seen_triggers_ = fired;
      part_ = 2;
      t_ = 0.0;
    }
  } else if (part_ == 2 && t_ >= arrow_at) {
    part_ = 3;
    tutorial->EnableArrow();
  }
}

// Moves open_ between 0 and 1 at a steady rate, so a reversal midway carries on from where the
// leaves are. With open_seconds 2 and a frame of 0.05 seconds the step is 0.025.
void DoorMotion::Update() {
  const bool want_open = anim && anim->get_bool("DoorOpen");
  const float step = static_cast<float>(engine::delta_time()) / std::max(open_seconds, 0.01f);
  const float before = open_;
  open_ = std::clamp(open_ + (want_open ? step : -step), 0.0f, 1.0f);
  if (open_ == before) return;
  for (std::size_t i = 0; i < panels.size() && i < closed.size() && i < slides.size(); ++i)
    if (engine::GameObject* p = panels[i].get()) {
      // Worked out from the closed position and not added to the current one, so rounding errors
      // do not build up.
      p->set_local_position(closed[i] + slides[i] * open_);
      if (i < swings.size())
        p->set_local_rotation(glm::angleAxis(swings[i] * open_, glm::vec3(0, 1, 0)));
    }
}

void CoinLabel::Update() {
  const long long coins = engine::prefs().get_int("UserEarning");
  if (coins == shown_ || !label) return;
  shown_ = coins;
  label->text = prefix + std::to_string(coins);
}

void ShowroomMirror::Update() {
  for (std::size_t i = 0; i < entries.size() && i < models.size(); ++i) {
    engine::GameObject* entry = entries[i].get();
    engine::GameObject* model = models[i].get();
    if (!entry || !model) continue;
    if (model->active_self() != entry->active_in_hierarchy())
      model->set_active(entry->active_in_hierarchy());
  }
}

void WalkerStart::Start() {
  if (auto* walker = game_object().get_component<Passanger>(); walker && goal)
    walker->RunAnimaiton(goal, true);
}

}  // namespace scenes

#include "game/state/game_manager.hpp"

namespace scenes {

// mission_no counts from 0, so 0 reads "Level 1". A negative number becomes huge as size_t and
// fails the range checks.
void LevelObjective::OnEnable() {
  const auto i = static_cast<std::size_t>(GameManager::Instance().mission_no);
  if (title && i < titles.size()) title->text = "Level " + std::to_string(i + 1) + ": " + titles[i];
  if (objective && i < objectives.size()) objective->text = objectives[i];
}

void HeadlightLook::Update() {
  if (GameController* gc = controller.get())
    if (engine::Image* i = icon.get()) i->color = gc->isHeadLightOn ? on_color : off_color;
}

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
    // One press closes one dialog lying over the pause; the pause itself resumes on a later press.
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
  // Cleared before the checks below, so a request they refuse is dropped and does not open the
  // pause later.
  pause_after_cut_ = false;
  if (pause->active_self() || engine::time_scale() != 1.0) return;
  // A dry tank waiting for its refill has not failed: the player may pause.
  if (gc->isMissionComplete || (gc->isMissionFailed && !gc->HaltedByEmptyTank())) return;
  pause->set_active(true);
}

// A level beyond the end of night_by_level gets daylight.
void LevelLook::Update() {
  const auto level = static_cast<std::size_t>(GameManager::Instance().mission_no);
  scene().render_settings().night = level < night_by_level.size() && night_by_level[level];
}

}  // namespace scenes
