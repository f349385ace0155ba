#include "game/scenery/level_look.hpp"

#include "engine/core/scene.hpp"
#include "game/state/game_manager.hpp"

void LevelLook::Update() {
  const auto level = static_cast<std::size_t>(GameManager::Instance().mission_no);
  scene().render_settings().night = level < night_by_level.size() && night_by_level[level];
}
