#pragma once
// A scripted person: plays one level the way a new player at a keyboard
// would, from what the screen shows and nothing else. It reads the route
// guidance (the line to the next stop, the next turn and the metres left),
// the speedometer, the car in front, the door button when it appears and
// the dialogs' buttons; it answers with keys held down (arrows, space, E)
// and taps on the buttons it can see. It knows nothing of the route, the
// stop volumes or the road graph: where the guidance leads wrong, or a bay
// cannot be stopped in, it fails as a player would.
//
// Keys change at most every few ticks (a person's reaction), and steering
// is bang-bang on the arrow keys; a window turns the keys into key events,
// a headless run into the drive axes the keyboard would give
// (`keyboard_axes`).

#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/core/game_object.hpp"
#include "engine/core/input.hpp"
#include "engine/core/ref.hpp"
#include "engine/ui/ui.hpp"
#include "game/scenes/session.hpp"

class GameController;
class RouteGuide;

namespace soak {

struct PersonKeys {
  bool up = false, down = false, left = false, right = false;
  bool space = false;  // handbrake
  bool door = false;   // E, pressed this tick
  std::string tap;     // a button tapped this tick (empty: none)
};

class Person {
 public:
  enum class Outcome { Playing, Completed, Failed };

  explicit Person(engine::Runtime& runtime) : rt_(runtime) {}

  // One tick: look at the screen, answer with keys.
  PersonKeys look();

  Outcome outcome() const { return outcome_; }
  // The failed dialog's reason, or what kept the person from finishing.
  const std::string& why() const { return why_; }
  // Times it had to back out of something, and refuels bought.
  int reversals() const { return reversals_; }
  int refuels() const { return refuels_; }

  // Ticks between changes of the keys held.
  int reaction_ticks = 4;
  float cruise = 9.0f;        // m/s on a clear road (about 32 km/h)
  float corner_speed = 4.5f;  // m/s through a turn

 private:
  void refresh();
  bool shown(const engine::Ref<engine::GameObject>& o) const;
  PersonKeys drive();
  PersonKeys dialogs(bool* handled);

  engine::Runtime& rt_;
  const void* scene_ = nullptr;
  int loads_ = -1;
  engine::Ref<GameController> gc_;
  engine::Ref<RouteGuide> guide_;
  engine::Ref<engine::GameObject> settings_, objective_, open_door_, tutorial_done_, complete_,
      failed_, fuel_, refill_, repair_, rewarded_, black_, ads_, pause_, large_map_;
  engine::Ref<engine::Text> failed_reason_;

  Outcome outcome_ = Outcome::Playing;
  std::string why_;
  std::int64_t tick_ = 0;
  std::int64_t next_tap_ = 0;
  PersonKeys held_;
  float steer_ = 0.0f;  // where the eased key steering stands
  bool controls_chosen_ = false;
  int plus_taps_ = 0;
  std::int64_t repair_tapped_ = -1;
  // Stuck with the throttle down: back out for a while.
  std::int64_t pushing_since_ = -1;
  std::int64_t reverse_until_ = -1;
  float reverse_steer_ = 0.0f;
  // Standing behind something in the way, waiting for it to move off.
  std::int64_t blocked_since_ = -1;
  int reversals_ = 0;
  int refuels_ = 0;
  bool trace_ = std::getenv("KERBSIDE_PERSON_TRACE") != nullptr;
};

// The drive axes a keyboard gives for these keys, with the window's easing of
// the arrow-key steering (`steer` carries it from tick to tick).
engine::DriveAxes keyboard_axes(const PersonKeys& keys, float& steer, double dt);

struct PersonRun {
  bool completed = false;
  std::string why;     // the failure's reason
  double seconds = 0;  // game seconds played
  std::string time_left;
  int reversals = 0;
  int refuels = 0;
};

// Plays `level` (0-based) from the gameplay scene of a started session, as
// the person, headless, for at most `max_seconds` of game time.
PersonRun play_level_as_person(scenes::Session& session, int level, double max_seconds);

}  // namespace soak
