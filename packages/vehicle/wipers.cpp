#include "packages/vehicle/wipers.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/runtime.hpp"

namespace vehicle {

float Wipers::period(float rain) {
  // A slow intermittent beat in a drizzle, brisk in a downpour.
  return 1.8f - 0.8f * std::clamp(rain, 0.0f, 1.0f);
}

float Wipers::angle_deg() const {
  // Eased at both ends of the stroke, like a blade driven by a crank.
  const float p = phase_ <= 1.0f ? phase_ : 2.0f - phase_;
  return sweep_deg * 0.5f * (1.0f - std::cos(3.14159265f * p));
}

void Wipers::Update() {
  const float dt = static_cast<float>(engine::delta_time());
  if (dt <= 0.0f) return;
  if (phase_ <= 0.0f && rain <= 0.0f) return;  // parked in the dry
  phase_ += 2.0f * dt / period(rain);
  if (phase_ >= 2.0f) phase_ = rain > 0.0f ? std::fmod(phase_, 2.0f) : 0.0f;
}

}  // namespace vehicle
