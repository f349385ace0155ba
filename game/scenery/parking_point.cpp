#include "game/scenery/parking_point.hpp"

#include "engine/core/game_object.hpp"
#include "engine/core/runtime.hpp"

void ParkingPoint::Start() {
  rend = game_object().get_component<engine::MeshRenderer>();
}

void ParkingPoint::Update() {
  // From the clock afresh each frame, not wrapped: the texture repeats.
  if (rend) rend->set_texture_offset({0.0f, static_cast<float>(engine::time()) * scrollSpeed});
}
