#pragma once
// The driving camera: follows a target behind and above it, smoothly, in
// LateUpdate, never from inside a building. Disabled, it leaves its object wherever game code puts
// it (the stop's viewpoint while parked) and eases back when enabled again. World: y up, +z
// forward.

#include "engine/core/component.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/ref.hpp"

namespace vehicle {

class DrivingCamera : public engine::Component {
 public:
  engine::Ref<engine::GameObject> target;
  float distance = 13.0f;    // behind the target
  float height = 5.5f;       // above the target
  float look_height = 2.0f;  // aim point above the target
  float look_ahead = 5.0f;   // aim point ahead of the target
  float follow_rate = 5.0f;  // 1/s: how fast the position catches up
  float turn_rate = 3.0f;    // 1/s: how fast it swings round behind
  // Walls and buildings between the bus and the camera pull it in, at once,
  // to just in front of them; it eases back out once the view is clear.
  bool keep_clear_of_walls = true;
  float wall_margin = 0.5f;  // kept between the camera and the wall
  // Jump straight to the follow spot at the next LateUpdate (also done for a
  // new target).
  void snap() { snap_ = true; }

  void LateUpdate() override;

 private:
  bool snap_ = true;
  const engine::GameObject* last_target_ = nullptr;
  float yaw_ = 0.0f;  // smoothed heading of the target, radians
};

}  // namespace vehicle
