#pragma once
// Day or night for the level being played; the level can change within the
// scene (Next), so it follows the game state.

#include <vector>

#include "engine/core/component.hpp"

class LevelLook : public engine::Component {
 public:
  std::vector<bool> night_by_level;
  void Update() override;
};
