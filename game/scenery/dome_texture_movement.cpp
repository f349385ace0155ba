#include "game/scenery/dome_texture_movement.hpp"

#include <cmath>

#include "engine/core/runtime.hpp"

void DomeTextureMovement::Update() {
  // fmod keeps the sign of the dividend: [0, 1) for a positive speed.
  offset.x = std::fmod(offset.x + speed * static_cast<float>(engine::delta_time()), 1.0f);
  if (rend) rend->set_texture_offset(offset);
}
