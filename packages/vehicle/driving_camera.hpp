#pragma once
// The driving camera: follows a target behind and above it, smoothly, in
// LateUpdate, and keeps a clear line to it. Disabled, it leaves its object
// wherever game code puts it (the stop's viewpoint while parked) and eases
// back when enabled again. World: y up, +z forward.
//
// The line of sight: a sphere is swept from the target (at look height) to
// the follow spot. Solids on the way (buildings, walls, cars, posts, signs;
// and triggers on kSightLayer, things the camera must not enter but the bus
// drives through) pull the camera in front of them: wider sweeps see them
// coming and start the pull early so it glides in; the camera never ends
// up beyond the narrow sweep's hit, and eases back out once the line is
// clear. The target and its children never block.

#include "engine/core/component.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/ref.hpp"

namespace engine {
class PhysicsWorld;
}

namespace vehicle {

// Colliders on this layer only block the camera's view: set it up with
// make_sight_layer() so that nothing moving meets them, and mark them as
// triggers so that wheels and game queries pass through.
constexpr int kSightLayer = 30;
void make_sight_layer(engine::PhysicsWorld& world);

class DrivingCamera : public engine::Component {
 public:
  engine::Ref<engine::GameObject> target;
  float distance = 13.0f;    // behind the target
  float height = 5.5f;       // above the target
  float look_height = 2.0f;  // aim point above the target
  float look_ahead = 5.0f;   // aim point ahead of the target
  float follow_rate = 5.0f;  // 1/s: how fast the position catches up
  float turn_rate = 3.0f;    // 1/s: how fast it swings round behind
  bool keep_line_clear = true;
  float clearance = 0.35f;     // radius kept clear around the camera
  float anticipation = 3.5f;   // widest sweep: how early a thing near the line is seen
  float pull_in_rate = 12.0f;  // 1/s toward a nearer obstacle
  float ease_out_rate = 1.5f;  // 1/s back out once clear
  float min_distance = 2.0f;   // never closer to the aim point than this
  // Jump straight to the follow spot at the next LateUpdate (also done for a
  // new target).
  void snap() { snap_ = true; }

  void OnEnable() override { resume_ = true; }
  void LateUpdate() override;

 private:
  glm::vec3 clear_of_body(const engine::GameObject& target, const glm::vec3& place) const;

  bool snap_ = true;
  bool resume_ = false;  // enabled again: go on from wherever the object stands
  const engine::GameObject* last_target_ = nullptr;
  float yaw_ = 0.0f;           // smoothed heading of the target, radians
  glm::vec3 follow_{0.0f};     // smoothed follow spot, before the line is cleared
  glm::vec3 last_base_{0.0f};  // the target's position at the last update
  float pull_ = 0.0f;          // how far the camera stands in from the follow spot
  float lift_ = 0.0f;          // how far it stands raised over the bus's roof
};

}  // namespace vehicle
