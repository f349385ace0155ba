#pragma once
// The player's hands feel the bus's knocks: every impact the bus takes
// asks the front end for a rumble as strong as the impact was hard (felt
// where the device can rumble; nothing happens elsewhere).

#include "engine/core/component.hpp"

class CollisionRumble : public engine::Component {
 public:
  // Impacts softer than this (metres a second) are not felt; this hard
  // and harder rumble at full strength.
  static constexpr float kSoftest = 1.0f;
  static constexpr float kHardest = 12.0f;

  void OnCollisionEnter(engine::Collision& collision) override;

  // Strength 0 to 1 and seconds of the rumble for an impact at `speed`.
  static float Strength(float speed);
  static float Seconds(float strength) { return 0.12f + 0.33f * strength; }
};
