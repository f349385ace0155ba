#include "game/state/game_manager.hpp"

GameManager* GameManager::instance = nullptr;

GameManager& GameManager::Instance() {
  // Never deleted: the record lives until the process ends, and components
  // torn down during exit may still read it.
  if (instance == nullptr) instance = new GameManager();
  return *instance;
}
