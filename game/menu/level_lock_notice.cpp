/*
 * Show writes the hint, raises the panel and schedules its hiding.
 */
#include "game/menu/level_lock_notice.hpp"

std::string LevelLockNotice::Words(int level_index) {
  // The 0-based index equals the previous level's number: index 3 gives "Finish level 3 to unlock
  // level 4."
  if (level_index <= 0) return "";
  return "Finish level " + std::to_string(level_index) + " to unlock level " +
         std::to_string(level_index + 1) + ".";
}

void LevelLockNotice::Show(int level_index) {
  if (engine::Text* t = text.get()) t->text = Words(level_index);
  engine::GameObject* p = panel.get();
  if (!p) return;
  p->set_active(true);
  // Without this, an earlier tap's timer would hide the new notice too soon.
  cancel_scheduled("HideNotice");
  schedule("HideNotice", show_seconds, [this] {
    if (engine::GameObject* shown = panel.get()) shown->set_active(false);
  });
}
