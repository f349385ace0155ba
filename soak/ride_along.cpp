#include "soak/ride_along.hpp"

#include <algorithm>

#include "driver/autoplay.hpp"
#include "game/state/saved_progress.hpp"

namespace soak {

int run_ride_along(scenes::Session& session, const std::vector<int>& levels, long max_frames,
                   unsigned seed, std::ostream& report, RideAlongCounts& counts) {
  counts = {};
  engine::Runtime& rt = session.runtime();
  driver::AutoplayOptions options;
  options.levels = levels;
  driver::Autoplay driver(session, options);
  driver.unlock_listed_levels();
  // Rare enough that the driver gets on with its levels between taps.
  MonkeyHand::Habits habits;
  habits.tap = 1.0 / 400.0;
  habits.back = 1.0 / 4000.0;
  habits.scene_jump = 0.0;
  habits.drives = false;
  MonkeyHand monkey(rt, seed, habits, counts.monkey);
  bool driving = true;
  while (driving && counts.frames < max_frames) {
    monkey.act();
    driving = driver.step();
    ++counts.frames;
    counts.monkey.highest_unlocked =
        std::max(counts.monkey.highest_unlocked, rt.prefs().get_int(saved_progress::kLevelLocked));
    if (const std::string broken = check_invariants(rt); !broken.empty()) {
      report << "ride-along: seed " << seed << ", frame " << counts.frames << " in scene \""
             << (rt.scene() ? rt.active_scene_name() : std::string()) << "\": " << broken << "\n";
      return 1;
    }
  }
  for (const auto& l : driver.result().levels)
    if (l.completed) ++counts.levels_completed;
  report << "ride-along: seed " << seed << ", " << counts.frames << " frames, "
         << counts.levels_completed << " of " << levels.size() << " levels completed, "
         << counts.monkey.taps << " monkey taps, " << counts.monkey.back_presses
         << " back presses, highest \"LevelLocked\" " << counts.monkey.highest_unlocked;
  if (!driver.result().failure.empty())
    report << " (the driver stopped: " << driver.result().failure << ")";
  report << ": every invariant held\n";
  return 0;
}

}  // namespace soak
