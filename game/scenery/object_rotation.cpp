#include "game/scenery/object_rotation.hpp"

#include "engine/core/game_object.hpp"
#include "engine/core/runtime.hpp"

void ObjectRotation::Update() {
  // Three turns one after another, each about the axes the previous one left.
  const float degrees = speed * static_cast<float>(engine::delta_time());
  engine::GameObject& self = game_object();
  if (x) self.rotate({1.0f, 0.0f, 0.0f}, degrees, engine::Space::Self);
  if (y) self.rotate({0.0f, 1.0f, 0.0f}, degrees, engine::Space::Self);
  if (z) self.rotate({0.0f, 0.0f, 1.0f}, degrees, engine::Space::Self);
}
