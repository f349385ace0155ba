#pragma once
// The game state: the one in-memory record that carries choices and results
// between the menu and the gameplay scene and between the gameplay
// components. Created on first use, never destroyed, so it survives every
// scene load; nothing in it is persisted (the lasting values live in the
// preferences store, see saved_progress.hpp).

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/game_object.hpp"
#include "engine/core/ref.hpp"
#include "game/state/saved_progress.hpp"

class GameManager {
 public:
  // The game state, created on the first call. Main thread only.
  static GameManager& Instance();

  GameManager(const GameManager&) = delete;
  GameManager& operator=(const GameManager&) = delete;

  // Every field back to the value a new process starts with. The game never
  // calls it; tests and a fresh session in the same process do, so that one
  // run cannot leak into the next.
  static void ResetToInitialValues();

  // The level the next gameplay scene plays, 0-based (as a tap on its tile
  // in the menu chooses it).
  void SelectLevel(std::int32_t index) { mission_no = index; }

  // Number of levels; valid level indices are 0 .. totalMissions - 1.
  std::int32_t totalMissions = saved_progress::kLevelCount;
  // Fare of the route just completed, for the mission complete dialog.
  std::int32_t mission_reward = 0;
  // Time text for the mission complete dialog; nothing assigns it.
  std::string mission_end_time;
  // 0-based index of the level being played.
  std::int32_t mission_no = 0;
  // Garage index of the chosen bus.
  std::int32_t bus_number = 0;
  std::string destination_scene_name = "Level1";
  // When set, the route set-up looks the bus object up by bus_name first.
  bool is_continuou = false;
  // The chosen bus: template resource name under "Buses/", garage entry name
  // and saved key. Its last character picks the bus's bay at a stop.
  std::string bus_name = "KivBus1";
  std::int32_t current_bus_index = 0;
  std::int32_t mission_minutes = 2;
  std::int32_t mission_seconds = 30;
  bool isFirstTimeGamePlay = true;
  // Driving controls: 0 buttons, 1 steering wheel, 2 tilt.
  std::int32_t controllerType = 0;
  // The new-bus notice asked to go and get the bus: the menu opens the garage.
  bool isToBusUnLock = false;
  std::int32_t unlockBusIndex = 0;
  // The fuel station dialog holds back its coin reserve while this is set.
  bool fromFuelStation = false;
  // True while the first-level tutorial runs.
  bool isHowToPlay = false;
  // Stop objects of the current route in route order; only the current one
  // is active. The entries belong to the gameplay scene and read null once
  // it is gone.
  std::vector<engine::Ref<engine::GameObject>> bus_stops;
  // Makes the menu open the garage when it starts.
  bool isForGarage = false;

 private:
  GameManager() = default;
  static GameManager* instance;
};
