#pragma once
// Cycles a crossing's light sets: each step switches the next set on and the
// one before it off, holding even-numbered sets for 10 s and odd-numbered
// ones for 2 s, in scaled game time (the lights all but stop while the game
// is paused).

#include <cstdint>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/ref.hpp"
#include "engine/core/sequence.hpp"

class TrafficLightSystem : public engine::Component {
 public:
  // The light sets in cycle order; normally eight. With fewer the cycle is
  // that much shorter, and with more the first eight take part.
  std::vector<engine::Ref<engine::GameObject>> trafficLights;

  static constexpr int kSets = 8;
  static constexpr int kLongWait = 10;
  static constexpr int kShortWait = 2;

  void Start() override;
  // One run: wait, advance one step, start the next run.
  engine::Sequence Lights(int waitTime);

  // The light set switched on last.
  std::int32_t current() const { return count; }

 private:
  void Step();
  std::int32_t count = 0;
};
