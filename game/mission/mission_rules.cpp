#include "game/mission/mission_rules.hpp"

#include <algorithm>

namespace mission_rules {

ClockTick TickClock(Clock clock, std::int32_t now) {
  std::int32_t s = clock.seconds + clock.origin - now;
  if (clock.minutes <= 0 && s <= 0) return {clock, s, false};
  if (s <= 0) {
    clock.origin = now;
    clock.minutes = clock.minutes - 1;
    clock.seconds = 59;
    s = 59;
  }
  return {clock, s, true};
}

std::string TwoDigitPrefix(std::int32_t value) {
  // Built by count, not from a literal: GCC 12 warns falsely (-Wrestrict)
  // on a literal assigned to a string.
  return std::string(value < 10 ? 1 : 0, '0');
}

std::optional<float> FrameBurn(float speed, std::int32_t rate) {
  const float b = speed / 1000.0f;
  if (static_cast<double>(b) <= 0.005) return std::nullopt;
  return b * static_cast<float>(rate);
}

float HealthFill(float health) {
  return std::clamp(health / kFullHealth, 0.0f, 1.0f);
}

}  // namespace mission_rules
