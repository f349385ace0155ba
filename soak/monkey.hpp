#pragma once
// The monkey: plays the game at random for a number of frames and checks,
// after every frame, what must always hold whatever the player does.
//
// Each frame it may tap a button the player can see and use (a press and
// release at a random point of it; one under anything drawn above it, even
// a picture that takes no taps, is not seen), hold new random driving controls, tilt
// the device, press the back key or jump to another scene. Checked every
// frame: no seat is held by two passengers; "LevelLocked" stays within 0 to
// 15; every live entry of the game state's stop list belongs to the scene
// being played; the time scale is one the game sets (1, 0.01, 0.0001). A
// sanitizer build adds its own checks to every frame.
//
// And one over a stretch of frames, liveness: no state traps the player.
// Within kTrapSeconds of game time (unscaled) the bus can be driven, or a
// scene is left for another (a restart, the way home, the next level), or,
// away from the gameplay scene, a visible control is there to tap.

#include <cstdint>
#include <deque>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/core/runtime.hpp"
#include "engine/ui/ui.hpp"

namespace soak {

// What went wrong at the end of one frame; empty when everything held.
std::string check_invariants(engine::Runtime& runtime);

// The buttons of the scene a player can see and use: clickable, reached by a
// tap at their centre, and not covered there by anything drawn above them.
std::vector<engine::Button*> visible_buttons(engine::Runtime& runtime);

// Whether the player can drive the bus now: in play, not paused, not parked
// in a bay, fuel in the tank. Empty when so; otherwise why not.
std::string why_not_drivable(engine::Runtime& runtime);

// Far longer than any wait the game makes (a stop's boarding takes seconds).
inline constexpr double kTrapSeconds = 90.0;

// The liveness invariant, fed once a frame.
class Liveness {
 public:
  // Empty, or what traps the player (with what is on screen). `own_jumps`:
  // the monkey's own scene jumps so far, which no player can make; one
  // starts the stretch afresh.
  std::string check(engine::Runtime& runtime, long own_jumps = 0);

 private:
  double live_at_ = -1.0;
  int loads_ = -1;
  long jumps_ = 0;
};

struct MonkeyCounts {
  long frames = 0;
  long taps = 0;           // presses and releases at a clickable button
  int buttons_tapped = 0;  // different button names among them
  long back_presses = 0;
  long drive_changes = 0;
  long scene_jumps = 0;    // loads the monkey asked for itself
  long scenes_loaded = 0;  // every scene load, the game's own included
  long gameplay_frames = 0;
  long quits = 0;  // times the game asked to quit (the monkey plays on)
  int highest_unlocked = 0;
  int levels_completed = 0;  // missions seen complete
};

// The monkey's hand: its choices for one frame, put into the engine's input
// before the frame runs.
class MonkeyHand {
 public:
  // Chances per frame.
  struct Habits {
    double tap = 1.0 / 25.0;
    double back = 1.0 / 900.0;
    double scene_jump = 1.0 / 3000.0;
    bool drives = true;  // holds random driving controls and tilt
  };

  MonkeyHand(engine::Runtime& runtime, unsigned seed, Habits habits, MonkeyCounts& counts);
  void act();
  // The last few taps and back presses with their frames, for a report.
  std::string recent() const;

 private:
  bool chance(double p);
  float uniform(float lo, float hi);
  void new_controls();
  void tap_something();
  void jump_scene();

  engine::Runtime& rt_;
  std::mt19937 gen_;
  Habits habits_;
  MonkeyCounts& counts_;
  engine::DriveAxes drive_;
  float tilt_ = 0.0f;
  int hold_frames_ = 0;
  std::set<std::string> tapped_;
  std::deque<std::string> recent_;
  void remember(std::string what);
};

// Counts the missions completed: each gameplay scene whose mission turns
// complete, fed once a frame.
class CompletionCounter {
 public:
  void observe(engine::Runtime& runtime, int& completed);

 private:
  const engine::Scene* scene_ = nullptr;
  bool was_complete_ = false;
};

// Plays `frames` frames from whatever the runtime shows (the menu when no
// scene is loaded) with the monkey's choices seeded by `seed`. Writes a
// summary, or the first broken invariant with its frame, to `report`.
// Returns 0 when every invariant held, 1 otherwise.
int run_monkey(engine::Runtime& runtime, long frames, unsigned seed, std::ostream& report);

// The same, also handing back the counts.
int run_monkey(engine::Runtime& runtime, long frames, unsigned seed, std::ostream& report,
               MonkeyCounts& counts);

}  // namespace soak
