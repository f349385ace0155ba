/*
 * Writes the current mission's heading and objective into two labels on enabling; mission 0 reads
 * as "Level 1".
 */
#include "game/dialogs/level_objective.hpp"

#include "game/state/game_manager.hpp"

void LevelObjective::OnEnable() {
  // A negative number wraps to a huge index, which both size checks reject.
  const auto i = static_cast<std::size_t>(GameManager::Instance().mission_no);
  if (title && i < titles.size()) title->text = "Level " + std::to_string(i + 1) + ": " + titles[i];
  if (objective && i < objectives.size()) objective->text = objectives[i];
}
