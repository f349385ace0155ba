#pragma once
// The game's logic runs in ticks of 1/60 s of real time, whatever rate the
// display draws at: every per-frame rule of the game (the fuel burn, the
// driver's taps, the clock) then means the same on a 30 Hz phone, a 144 Hz
// monitor and a headless run. A display frame hands its real time to the
// clock, which says how many ticks are due and carries the rest to the next
// frame.

#include <functional>

namespace engine {

class Runtime;

class TickClock {
 public:
  static constexpr double kTick = 1.0 / 60.0;
  // A stall (a dragged window, a slow disk) runs at most this many ticks in
  // one frame and drops the rest: the game slows down instead of racing to
  // catch up.
  static constexpr int kMaxTicksPerFrame = 6;

  // Adds one display frame of `frame_seconds` real time; returns the ticks
  // due now. Negative or non-finite frame times count as no time.
  int advance(double frame_seconds);
  // Real time carried to the next frame, less than one tick.
  double carried() const { return carried_; }
  void reset() { carried_ = 0.0; }

 private:
  double carried_ = 0.0;
};

// One display frame of a loop that steps `rt` in ticks. For every tick due:
// `before_tick` (input and decisions for the tick; false ends the frame
// before stepping), one runtime step of kTick, then `after_tick` (false ends
// the frame). Either may be empty. Returns the ticks stepped.
int run_ticks(Runtime& rt, TickClock& clock, double frame_seconds,
              const std::function<bool()>& before_tick,
              const std::function<bool()>& after_tick = {});

}  // namespace engine
