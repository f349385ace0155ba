#pragma once
// Keeps the number of cars at what the level being played asks for; the
// next level can start in the same scene.

#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"
#include "packages/traffic/traffic_spawner.hpp"

class LevelTraffic : public engine::Component {
 public:
  engine::Ref<traffic::TrafficSpawner> spawner;
  std::vector<int> cars_by_level;
  int fallback = 8;
  void Update() override;

 private:
  int shown_ = -1;
};
