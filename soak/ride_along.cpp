#include "soak/ride_along.hpp"

#include <algorithm>

#include "game/scenes/autoplay.hpp"
#include "game/state/game_manager.hpp"
#include "game/state/saved_progress.hpp"

namespace soak {

int run_ride_along(scenes::Session& session, const std::vector<int>& levels, long max_frames,
                   unsigned seed, std::ostream& report, RideAlongCounts& counts) {
  counts = {};
  engine::Runtime& rt = session.runtime();
  scenes::AutoplayOptions options;
  options.levels = levels;
  // The monkey's own taps can fail a level ("Give up", a door opened at the
  // wrong time): the driver plays it again rather than end the soak.
  options.retries = 3 * static_cast<int>(levels.size());
  scenes::Autoplay driver(session, options);
  driver.unlock_listed_levels();
  // Rare enough that the driver gets on with its levels between taps.
  MonkeyHand::Habits habits;
  habits.tap = 1.0 / 400.0;
  habits.back = 1.0 / 4000.0;
  habits.scene_jump = 0.0;
  habits.drives = false;
  MonkeyHand monkey(rt, seed, habits, counts.monkey);
  Liveness liveness;
  CompletionCounter completions;
  bool driving = true;
  while (driving && counts.frames < max_frames) {
    monkey.act();
    driving = driver.step();
    ++counts.frames;
    counts.monkey.highest_unlocked =
        std::max(counts.monkey.highest_unlocked, rt.prefs().get_int(saved_progress::kLevelLocked));
    completions.observe(rt, counts.monkey.levels_completed);
    std::string broken = check_invariants(rt);
    if (broken.empty()) broken = liveness.check(rt);
    if (!broken.empty()) {
      report << "ride-along: seed " << seed << ", frame " << counts.frames << " in scene \""
             << (rt.scene() ? rt.active_scene_name() : std::string()) << "\": " << broken
             << " (the monkey's last taps: " << monkey.recent() << ")\n";
      return 1;
    }
  }
  const scenes::AutoplayResult& r = driver.result();
  for (const auto& l : r.levels)
    if (l.completed) ++counts.levels_completed;
  counts.levels_left = r.levels_left;
  report << "ride-along: seed " << seed << ", " << counts.frames << " frames, "
         << counts.levels_completed << " of " << levels.size() << " levels completed ("
         << r.levels_left << " left early or failed by the monkey and played again), "
         << counts.monkey.taps << " monkey taps, " << counts.monkey.back_presses
         << " back presses, highest \"LevelLocked\" " << counts.monkey.highest_unlocked;
  if (r.all_completed(levels.size())) {
    report << ": every invariant held\n";
    return 0;
  }
  // Short of the last level is a failed soak: it did not soak what it claims.
  const int at = GameManager::Instance().mission_no + 1;
  report << ": FAILED, stopped at level " << at << " in scene \""
         << (rt.scene() ? rt.active_scene_name() : std::string()) << "\": "
         << (!r.failure.empty() ? "the driver stopped: " + r.failure
                                : "out of frames after " + std::to_string(max_frames))
         << " (the monkey's last taps: " << monkey.recent() << ")\n";
  return 1;
}

}  // namespace soak
