#pragma once
// How the local advertising services behave. A player, a test or the
// automated driver chooses it; the services read it whenever they decide
// something (a fill, the course of a shown ad).
//
// All durations run on the services' own clock, which advances by the
// engine's unscaled frame time: an ad loads and plays in real time while the
// game is slowed or paused, and a headless run with a fixed frame time stays
// deterministic.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace adservices {

// What happens to loads and shown ads.
enum class Outcome {
  // Loads fill with `fill_rate`; a shown ad waits for its close control
  // (closing before the countdown ends is a skip).
  Auto,
  // Every load fills and every shown ad plays through and closes itself.
  Finished,
  // Every load fills and every shown ad breaks off after `fail_after_seconds`.
  Failed,
  // Every load fills and every shown ad is skipped once its close control
  // appears.
  Skipped,
  // No load ever fills.
  NotReady,
};

// "auto", "finished", "failed", "skipped", "notready"; nothing for others.
std::optional<Outcome> parse_outcome(std::string_view text);
std::string_view to_string(Outcome outcome);

struct Settings {
  Outcome outcome = Outcome::Auto;
  // Chance that a load fills, 0 to 1 (Auto only).
  double fill_rate = 0.9;
  // Seconds from a load request to its loaded or failed event.
  double load_seconds = 1.5;
  // Seconds the video service takes to start after initialisation.
  double init_seconds = 0.5;
  // Seconds before the video service asks again for a placement that did
  // not fill.
  double retry_seconds = 20.0;
  // Countdown of a shown interstitial, and of a video.
  double interstitial_seconds = 5.0;
  double video_seconds = 15.0;
  // When the close control of a shown ad appears. Closing a video before its
  // countdown ends skips it.
  double close_after_seconds = 3.0;
  // How long a failing ad plays before it breaks off.
  double fail_after_seconds = 1.0;
  // In Auto mode, close a played-through ad without waiting for the player
  // (runs with no one to press the close control).
  bool auto_close = false;
  // The display service's rewarded video pays this (only logged by the game).
  double reward_amount = 10.0;
  std::string reward_type = "coins";
  // The video service's placements; a rewarded one cannot be skipped for a
  // reward.
  struct Placement {
    std::string name;
    bool rewarded = false;
  };
  std::vector<Placement> placements;
  // Seeds the fill draws; the services never touch the game's own generator.
  std::uint32_t seed = 1;

  // The defaults, with the placements of the build.
  static Settings defaults();
};

// The process-wide settings the services read.
const Settings& settings();
// Replaces them; ads already loaded or showing keep what they were given.
void configure(const Settings& settings);

}  // namespace adservices
