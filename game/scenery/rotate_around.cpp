/*
 * Copies the pose of defaultPos to cam on enabling, then turns its object around target by speed
 * times the frame time.
 */
#include "game/scenery/rotate_around.hpp"

#include "engine/core/runtime.hpp"

void RotateAround::OnEnable() {
  if (!cam || !defaultPos) return;
  cam->set_position(defaultPos->position());
  cam->set_rotation(defaultPos->rotation());
}

void RotateAround::Update() {
  if (!target) return;
  game_object().rotate_around(target->position(), {0.0f, 1.0f, 0.0f},
                              static_cast<float>(engine::delta_time()) * speed);
}
