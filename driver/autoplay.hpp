#pragma once
// The automated driver: plays the game from the menu as a player would,
// through nothing but taps on UI buttons (by name) and the vehicle controls
// (the engine's drive axes). It reads the world as a player sees it: where
// the bus and the active stop are, which dialog is up, the HUD's gauges.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "game/scenes/session.hpp"

namespace driver {

struct AutoplayOptions {
  std::vector<int> levels;  // 0-based, rising
  // Display frames per second the run pretends to draw. The game's logic
  // runs in ticks of 1/60 s whatever it is, so a run plays the same at any.
  double fps = 60.0;
  // Game seconds one level may take before the driver gives up on it (the
  // level's own clock normally ends it much earlier).
  double max_level_seconds = 1500.0;
  // A failed level is restarted from its failed dialog up to this many times
  // before the run stops (another hand may have failed it: "Give up" on a
  // dry tank, say). 0: the first failure ends the run.
  int retries = 0;
  std::FILE* progress = nullptr;  // a line per level and a summary; null: silent
};

struct LevelResult {
  int level = 0;  // 0-based
  bool completed = false;
  std::string time_left;  // the clock as it stood at completion, "01:42"
  int fare = 0;
  int coins = 0;
  float fuel = 0.0f;
  float health = 0.0f;
  double game_seconds = 0.0;  // from the level's start to its end
  std::string bus;            // its title, as the garage shows it
  int stars = 0;              // the passengers' verdict, as the closing dialog shows it
  std::string verdict;        // its line
  std::string left_by;        // "Next", "Menu" or empty
  std::string failure;        // why it was not completed
};

struct AutoplayResult {
  std::vector<LevelResult> levels;
  double game_seconds = 0.0;  // simulated (unscaled) time of the whole run
  double wall_seconds = 0.0;
  std::uint64_t frames = 0;
  int refuels = 0;
  int buses_bought = 0;
  int videos_watched = 0;
  int levels_left = 0;  // left before their end by another hand, and played again
  std::string failure;  // the reason the run stopped early, if it did

  bool all_completed(std::size_t wanted) const;
  double real_time_factor() const { return wall_seconds > 0.0 ? game_seconds / wall_seconds : 0.0; }
};

class Autoplay {
 public:
  Autoplay(scenes::Session& session, AutoplayOptions options);
  ~Autoplay();
  // Plays the whole run (the session must have been started); unlocks the
  // listed levels first.
  AutoplayResult run();
  // Has every listed level playable, as for a player who got that far, with
  // the game's own unlock rule; reopens the menu when it unlocked anything.
  // Call it once the session has started, before the first step or act.
  void unlock_listed_levels();
  // One display frame: for every tick it holds, look, decide, act and step
  // the runtime. False once finished.
  bool step();
  // Only look, decide and act (taps and drive axes for the coming tick), for
  // a loop that steps the runtime itself (the window), before every tick.
  // False once finished.
  bool act();
  const AutoplayResult& result() const { return result_; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  AutoplayResult result_;
};

// The summary line of a run.
std::string summary_line(const AutoplayResult& r, std::size_t wanted);
// The progress line of a level.
std::string progress_line(const LevelResult& l);

}  // namespace driver
