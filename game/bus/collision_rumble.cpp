/*
 * Turns the relative speed of each reported impact into a rumble request, skipping soft ones.
 */
#include "game/bus/collision_rumble.hpp"

#include <algorithm>

#include <glm/glm.hpp>

#include "engine/core/runtime.hpp"
#include "engine/physics/physics.hpp"

float CollisionRumble::Strength(float speed) {
  if (speed < kSoftest) return 0.0f;
  // Starts at 0.2, not zero: 6.5 gives 0.6, lasting about 0.32 seconds.
  return std::clamp(0.2f + 0.8f * (speed - kSoftest) / (kHardest - kSoftest), 0.0f, 1.0f);
}

void CollisionRumble::OnCollisionEnter(engine::Collision& collision) {
  const float strength = Strength(glm::length(collision.relative_velocity()));
  if (strength > 0.0f) engine::input().rumble(strength, Seconds(strength));
}
