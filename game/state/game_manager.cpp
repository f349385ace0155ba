/*
 * Creates the shared game record on first use and can put its fields back to their defaults in
 * place.
 */
#include "game/state/game_manager.hpp"

GameManager* GameManager::instance = nullptr;

GameManager& GameManager::Instance() {
  // Never deleted: the record lives until the process ends, and components
  // torn down during exit may still read it.
  if (instance == nullptr) instance = new GameManager();
  return *instance;
}

void GameManager::ResetToInitialValues() {
  // A default-built record supplies the values, so the defaults live in the class alone. They are
  // copied one by one because assignment is deleted and references to the shared object must stay
  // valid; a new field needs its own line here.
  const GameManager fresh;
  GameManager& g = Instance();
  g.totalMissions = fresh.totalMissions;
  g.mission_reward = fresh.mission_reward;
  g.mission_end_time = fresh.mission_end_time;
  g.mission_no = fresh.mission_no;
  g.bus_number = fresh.bus_number;
  g.destination_scene_name = fresh.destination_scene_name;
  g.is_continuou = fresh.is_continuou;
  g.bus_name = fresh.bus_name;
  g.current_bus_index = fresh.current_bus_index;
  g.mission_minutes = fresh.mission_minutes;
  g.mission_seconds = fresh.mission_seconds;
  g.isFirstTimeGamePlay = fresh.isFirstTimeGamePlay;
  g.controllerType = fresh.controllerType;
  g.isToBusUnLock = fresh.isToBusUnLock;
  g.unlockBusIndex = fresh.unlockBusIndex;
  g.fromFuelStation = fresh.fromFuelStation;
  g.isHowToPlay = fresh.isHowToPlay;
  g.bus_stops.clear();
  g.isForGarage = fresh.isForGarage;
}
