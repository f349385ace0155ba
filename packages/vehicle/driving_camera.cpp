#include "packages/vehicle/driving_camera.hpp"

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/core/runtime.hpp"
#include "engine/core/scene.hpp"
#include "engine/physics/physics.hpp"
#include "engine/physics/shape_cast.hpp"

namespace vehicle {

namespace {
constexpr float kPi = 3.14159265358979f;

// The point on the way from `pivot` to `spot` just short of the first static
// solid (a building, a wall), or `spot` when nothing is in the way.
glm::vec3 clear_of_walls(engine::PhysicsWorld& world, const glm::vec3& pivot, const glm::vec3& spot,
                         float margin) {
  const glm::vec3 ray = spot - pivot;
  const float len = glm::length(ray);
  if (len < 1e-3f) return spot;
  engine::CastFilter solid;
  solid.accept = [](const engine::CastCandidate& c) {
    if (!c.solid || c.kind != engine::BodyKind::Static) return false;
    // Posts, lamps and signs flick past: jumping in for them would jar.
    return std::max(c.aabb_max.x - c.aabb_min.x, c.aabb_max.z - c.aabb_min.z) >= 3.0f;
  };
  const auto hit = engine::cast_ray(world, pivot, spot, solid);
  if (!hit) return spot;
  const float keep = std::max(0.0f, hit->distance - margin);
  return pivot + ray * (keep / len);
}

float wrap(float a) {
  while (a > kPi) a -= 2 * kPi;
  while (a < -kPi) a += 2 * kPi;
  return a;
}
}  // namespace

void DrivingCamera::LateUpdate() {
  engine::GameObject* t = target.get();
  if (!t) return;
  engine::GameObject& cam = game_object();
  const glm::vec3 f = t->forward();
  const float target_yaw = (f.x * f.x + f.z * f.z) > 1e-8f ? std::atan2(f.x, f.z) : yaw_;
  const float dt = float(engine::delta_time());
  if (snap_ || t != last_target_) {
    yaw_ = target_yaw;
  } else {
    // Frame-rate independent easing toward the target's heading.
    yaw_ = wrap(yaw_ + wrap(target_yaw - yaw_) * (1.0f - std::exp(-turn_rate * dt)));
  }
  const glm::vec3 heading(std::sin(yaw_), 0.0f, std::cos(yaw_));
  const glm::vec3 base = t->position();
  const glm::vec3 spot = base - heading * distance + glm::vec3(0, height, 0);
  const glm::vec3 aim = base + heading * look_ahead + glm::vec3(0, look_height, 0);
  if (snap_ || t != last_target_) {
    cam.set_position(spot);
  } else {
    const glm::vec3 now = cam.position();
    cam.set_position(now + (spot - now) * (1.0f - std::exp(-follow_rate * dt)));
  }
  if (keep_clear_of_walls) {
    if (auto* world = scene().find_service<engine::PhysicsWorld>()) {
      const glm::vec3 pivot = base + glm::vec3(0, look_height, 0);
      cam.set_position(clear_of_walls(*world, pivot, cam.position(), wall_margin));
    }
  }
  cam.look_at(aim);
  snap_ = false;
  last_target_ = t;
}

}  // namespace vehicle
