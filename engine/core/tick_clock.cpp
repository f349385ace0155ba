#include "engine/core/tick_clock.hpp"

#include <cmath>

#include "engine/core/runtime.hpp"

namespace engine {

int TickClock::advance(double frame_seconds) {
  if (!std::isfinite(frame_seconds) || frame_seconds < 0.0) frame_seconds = 0.0;
  carried_ += frame_seconds;
  int ticks = 0;
  // The tolerance lets three frames of 1/180 s make exactly one tick.
  while (carried_ + 1e-9 >= kTick && ticks < kMaxTicksPerFrame) {
    carried_ -= kTick;
    ++ticks;
  }
  // What a stall left over beyond the cap is dropped, not owed; the
  // tolerance may leave a hair below zero.
  if (carried_ + 1e-9 >= kTick || carried_ < 0.0) carried_ = 0.0;
  return ticks;
}

int run_ticks(Runtime& rt, TickClock& clock, double frame_seconds,
              const std::function<bool()>& before_tick, const std::function<bool()>& after_tick) {
  const int due = clock.advance(frame_seconds);
  int ran = 0;
  while (ran < due) {
    if (before_tick && !before_tick()) break;
    rt.step(TickClock::kTick);
    ++ran;
    if (after_tick && !after_tick()) break;
  }
  return ran;
}

}  // namespace engine
