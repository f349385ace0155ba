#pragma once
// The automated driver plays the levels while a monkey on its shoulder now
// and then taps a button or presses the back key. The driver gets to what
// random play alone hardly ever reaches (parking at stops, boarding, seats
// filling, level ends and the next level in place); the monkey's taps land
// in the middle of it. The invariants are checked after every frame.

#include <ostream>
#include <vector>

#include "game/scenes/session.hpp"
#include "soak/monkey.hpp"

namespace soak {

struct RideAlongCounts {
  MonkeyCounts monkey;
  long frames = 0;
  int levels_completed = 0;
  // Levels the monkey took the driver away from before they were won.
  int levels_left = 0;
};

// Plays `levels` (0-based, rising) from the menu of a started session, for at
// most `max_frames` frames. Returns 0 when every invariant held and every
// level was completed, 1 otherwise, with a summary, the broken invariant or
// where and why the driver stopped in `report`. The monkey's taps never end
// the run: a pause is resumed, a level left early is played again.
int run_ride_along(scenes::Session& session, const std::vector<int>& levels, long max_frames,
                   unsigned seed, std::ostream& report, RideAlongCounts& counts);

}  // namespace soak
