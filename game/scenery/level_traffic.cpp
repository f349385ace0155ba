/*
 * Sets the spawner's car count once per level change, using the fallback for levels outside the
 * list.
 */
#include "game/scenery/level_traffic.hpp"

#include "game/state/game_manager.hpp"

void LevelTraffic::Update() {
  const int level = GameManager::Instance().mission_no;
  if (level == shown_ || !spawner) return;
  shown_ = level;
  const auto i = static_cast<std::size_t>(level);
  spawner->car_count = i < cars_by_level.size() ? cars_by_level[i] : fallback;
}
