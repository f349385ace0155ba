/*
 * Runs one clock through three parts: the first opens the settings dialog, a new trigger starts
 * the second from zero, and the third, once the arrow is on, does nothing more.
 */
#include "game/guide/tutorial_animation.hpp"

#include "engine/core/runtime.hpp"
#include "game/dialogs/how_to_play.hpp"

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
    // Several triggers fired since the last update still start the second part just once.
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
