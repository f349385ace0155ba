#include "packages/vehicle/driving_camera.hpp"

#include <cmath>

#include "engine/core/runtime.hpp"

namespace vehicle {

namespace {
constexpr float kPi = 3.14159265358979f;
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
  cam.look_at(aim);
  snap_ = false;
  last_target_ = t;
}

}  // namespace vehicle
