#pragma once
// The arithmetic of a mission, apart from the controller that wires it to
// the HUD: the countdown clock, the fuel burn and the bus's health. Plain
// functions of plain numbers.

#include <cstdint>
#include <optional>
#include <string>

namespace mission_rules {

inline constexpr float kFullTank = 100.0f;
inline constexpr float kLowFuel = 30.0f;
inline constexpr float kFullHealth = 100.0f;
// At or below this share of its health the bar blinks.
inline constexpr float kDamagedFill = 0.4f;

// The countdown: whole minutes left, the seconds left at the origin, and the
// origin itself in whole seconds of game time.
struct Clock {
  std::int32_t minutes = 0;
  std::int32_t seconds = 0;
  std::int32_t origin = 0;
};

struct ClockTick {
  Clock clock;             // the clock after this reading
  std::int32_t shown = 0;  // the seconds the HUD shows
  bool running = false;    // false once the time is up
};

// The clock read at `now`. When the seconds of a minute have run out the
// next minute starts at 59 with `now` as its origin; a reading a second or
// more late (a long frame) still starts it, rather than leave the clock
// stuck in negatives.
ClockTick TickClock(Clock clock, std::int32_t now);

// "0" before a number under 10, so the clock reads "07:05".
std::string TwoDigitPrefix(std::int32_t value);

// The ten-second warning is due.
inline bool TimeWarning(std::int32_t minutes, std::int32_t shown) {
  return minutes == 0 && shown == 10;
}

// Fuel burnt in one frame at this speed (m/s) and consumption rate; nothing
// while the bus barely creeps. Per frame, not per second: the drain grows
// with the frame rate.
std::optional<float> FrameBurn(float speed, std::int32_t rate);

inline bool LowFuel(float fuel) {
  return fuel < kLowFuel;
}

// The share of a full tank, for the fuel bar.
inline float TankFill(float fuel) {
  return fuel / kFullTank;
}

// The share of full health as the bar shows it, 0..1.
float HealthFill(float health);

}  // namespace mission_rules
