#pragma once
// Day or night, dry or wet, for the level being played; the level can change
// within the scene (Next), so it follows the game state. Rain greys the sky
// and wets the road (the scene's look), starts the bus's wipers and takes
// some of the grip from its tyres.

#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"

class GameController;

class LevelLook : public engine::Component {
 public:
  std::vector<bool> night_by_level;
  std::vector<float> rain_by_level;        // 0 dry .. 1 a downpour
  engine::Ref<GameController> controller;  // whose bus gets wet
  void Update() override;
};
