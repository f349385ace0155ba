#include "game/guide/route_arrow.hpp"

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/runtime.hpp"
#include "game/guide/route_guide.hpp"
#include "game/mission/game_controller.hpp"

namespace {

// The point `metres` along the path from its start (its end if shorter).
glm::vec3 along_path(const std::vector<glm::vec3>& path, float metres) {
  for (std::size_t i = 1; i < path.size(); ++i) {
    const glm::vec3 a = path[i - 1], b = path[i];
    const float len = glm::length(glm::vec2(b.x - a.x, b.z - a.z));
    if (len >= metres && len > 0.0f) return a + (b - a) * (metres / len);
    metres -= len;
  }
  return path.back();
}

}  // namespace

void RouteArrow::LateUpdate() {
  const RouteGuide* g = guide.get();
  const GameController* gc = controller.get();
  engine::GameObject* bus = gc ? gc->bus.get() : nullptr;
  engine::GameObject* chevron = shape.get();
  showing_ = g && bus && g->goal() != RouteGuide::Goal::None && g->path().size() >= 2 &&
             !(g->goal() == RouteGuide::Goal::Stop && g->distance() < hand_over_metres);
  if (chevron) chevron->set_active(showing_);
  if (!showing_) {
    snap_ = true;
    return;
  }

  // The bus's heading alone: the arrow should not pitch and roll with the body.
  const glm::vec3 f = bus->forward();
  const float yaw = std::atan2(f.x, f.z);
  const glm::quat heading = glm::angleAxis(yaw, glm::vec3(0, 1, 0));

  const glm::vec3 ahead = along_path(g->path(), look_ahead_metres) - bus->position();
  const glm::vec3 local = glm::inverse(heading) * ahead;
  float want = glm::degrees(std::atan2(local.x, local.z));
  want = std::clamp(want, -max_turn_degrees, max_turn_degrees);
  if (snap_) {
    turn_ = want;  // shown afresh: pointing the right way at once
  } else if (glm::length(glm::vec2(local.x, local.z)) >= 0.5f) {
    const float k = 1.0f - std::exp(-turn_rate * static_cast<float>(engine::delta_time()));
    turn_ += (want - turn_) * k;
  }
  snap_ = false;

  float height = default_height;
  if (const engine::GameObject* own = bus->find_child("GuideArrow"))
    height = own->local_position().y;
  const glm::vec3 at =
      bus->position() + heading * glm::vec3(0.0f, height + lift_metres, ahead_metres);
  if (const engine::GameObject* cam = gc->carCamera.get();
      cam && glm::length(cam->position() - at) < min_camera_metres) {
    showing_ = false;
    if (chevron) chevron->set_active(false);
  }
  game_object().set_position(at);
  // In the plane's own frame the point turns toward the way (a turn to the
  // right takes +y toward +x), then the plane leans forward into the road.
  const glm::quat roll = glm::angleAxis(glm::radians(-turn_), glm::vec3(0, 0, 1));
  const glm::quat lean = glm::angleAxis(glm::radians(lean_degrees), glm::vec3(1, 0, 0));
  game_object().set_rotation(heading * lean * roll);
}
