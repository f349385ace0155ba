/*
 * Drives the game with seeded random input, one fixed step at a time, and ends the run at the
 * first frame that breaks a rule. MonkeyHand queues its input before each step, and the checks
 * read the state the step left behind. The checks answer with text, where empty means that all
 * held, so the loop can pass a finding straight to the report. The hand and the loop write to one
 * MonkeyCounts, and its scene jump count is also what tells Liveness that a change of scene was
 * the monkey's own doing.
 */
#include "soak/monkey.hpp"

#include <algorithm>
#include <map>
#include <sstream>
#include <unordered_map>
#include <vector>

#include "engine/ui/ui.hpp"
#include "game/bus/bus_controller.hpp"
#include "game/bus/bus_passanger.hpp"
#include "game/mission/game_controller.hpp"
#include "game/scenes/game_scenes.hpp"
#include "game/state/game_manager.hpp"
#include "game/state/saved_progress.hpp"
#include "packages/vehicle/vehicle_controller.hpp"

namespace soak {
namespace {

constexpr double kFrameSeconds = 1.0 / 60.0;

// Maps each seat to its bus first, then lets passengers claim seats one by one. Only the first
// conflict is described.
std::string seat_conflicts(const engine::Scene& scene) {
  // Which bus seat each passenger in the world is walking to or sitting on.
  std::unordered_map<const engine::GameObject*, const BusPassanger*> holder;
  std::unordered_map<const engine::GameObject*, const engine::GameObject*> seat_bus;
  for (const BusController* bus : scene.find_components<BusController>(true))
    for (const auto& seat : bus->seats)
      if (seat) seat_bus[seat.get()] = &bus->game_object();
  for (const BusPassanger* p : scene.find_components<BusPassanger>()) {
    const engine::GameObject* seat = p->target.get();
    // A target that is no bus seat is skipped, so several passengers may share one without being
    // reported.
    if (!seat || !seat_bus.count(seat)) continue;
    // emplace leaves an existing entry alone, so on a clash it->second is still the earlier holder
    // and both names can be given.
    auto [it, fresh] = holder.emplace(seat, p);
    if (!fresh)
      return "seat " + seat->name() + " of " + seat_bus[seat]->name() + " is held by " +
             it->second->game_object().name() + " and " + p->game_object().name();
  }
  return {};
}

std::string stop_list_problems(const engine::Runtime& rt) {
  const auto& stops = GameManager::Instance().bus_stops;
  for (std::size_t i = 0; i < stops.size(); ++i) {
    const engine::GameObject* stop = stops[i].get();
    // A null entry is a stop of a scene that has gone; the game must not use
    // it, and a live one must be a stop of the scene being played.
    if (!stop) continue;
    // The destroyed test comes first so that scene() is not asked of a destroyed stop. With no
    // scene loaded, any live entry counts as a problem.
    if (stop->destroyed() || rt.scene() == nullptr || &stop->scene() != rt.scene())
      return "bus_stops[" + std::to_string(i) + "] (" + stop->name() +
             ") belongs to no scene being played";
  }
  return {};
}

// An object without a rectangle or a graphic covers nothing, and neither does one at exactly half
// alpha or fainter.
bool covers(const engine::GameObject& o, const glm::vec2& p) {
  const auto* rect = o.get_component<engine::RectTransform>();
  const auto* g = o.get_component<engine::Graphic>();
  return rect && g && g->effective_alpha() > 0.5f && rect->screen_rect().contains(p);
}

// The root counts as part of its own subtree; a null object belongs to none.
bool in_subtree(const engine::GameObject* o, const engine::GameObject& root) {
  for (; o; o = o->parent())
    if (o == &root) return true;
  return false;
}

}  // namespace

// Counts the change from incomplete to complete within one scene: flags of false, true, true over
// three frames add one. The first frame of a new scene only sets the baseline, so a mission
// already complete by then adds nothing.
void CompletionCounter::observe(engine::Runtime& rt, int& completed) {
  const GameController* gc =
      rt.scene() ? rt.scene()->find_component<GameController>(true) : nullptr;
  const bool now = gc && gc->isMissionComplete;
  if (rt.scene() == scene_ && now && !was_complete_) ++completed;
  scene_ = rt.scene();
  was_complete_ = now;
}

std::vector<engine::Button*> visible_buttons(engine::Runtime& rt) {
  std::vector<engine::Button*> out;
  engine::Scene* scene = rt.scene();
  auto* events = scene ? scene->find_service<engine::EventSystem>() : nullptr;
  if (!events) return out;
  const auto order = engine::ui_draw_order(*scene);
  for (engine::Button* b : events->clickable_buttons()) {
    const auto* rect = b->game_object().get_component<engine::RectTransform>();
    if (!rect) continue;
    const engine::Rect r = rect->screen_rect();
    // An empty rectangle has no area to tap, so its centre would mean nothing.
    if (r.size().x <= 0.0f || r.size().y <= 0.0f) continue;
    const glm::vec2 centre = r.min + r.size() * 0.5f;
    if (events->hit_test(centre) != b) continue;
    // Anything drawn after the button and over its centre hides it, even a
    // picture that lets taps through (a blackout).
    auto it = std::find(order.begin(), order.end(), &b->game_object());
    bool hidden = false;
    // The search starts just past the button, and its own children are passed over, or a button's
    // label would hide it. A button missing from the draw order is taken as not hidden.
    if (it != order.end())
      for (++it; it != order.end() && !hidden; ++it)
        hidden = !in_subtree(*it, b->game_object()) && covers(**it, centre);
    if (!hidden) out.push_back(b);
  }
  return out;
}

// The first obstacle found is the one reported, and the order matters: the controller and its bus
// are tested for null before later lines use them.
std::string why_not_drivable(engine::Runtime& rt) {
  if (!rt.scene() || rt.active_scene_name() != scenes::kGameplayScene) return "not in play";
  const GameController* gc = rt.scene()->find_component<GameController>(true);
  if (!gc || !gc->bus) return "no bus";
  if (gc->isMissionComplete) return "the level is over";
  // Any scale but exactly 1 counts as paused, slowed time such as 0.01 included.
  if (rt.time_scale() != 1.0) {
    std::ostringstream out;
    out << "the game is paused, time scale " << rt.time_scale();
    return out.str();
  }
  if (gc->fuel <= 0.0f) return "the tank is dry";
  const auto* vc = gc->bus->get_component<vehicle::VehicleController>();
  if (!vc || !vc->player_control) return "the bus is not under the player's control";
  return {};
}

std::string Liveness::check(engine::Runtime& rt, long own_jumps) {
  const double now = rt.unscaled_time();
  // A negative live_at_ marks the first call, which always starts a fresh stretch.
  bool live = rt.scenes_loaded() != loads_ || live_at_ < 0.0 || own_jumps != jumps_;
  loads_ = rt.scenes_loaded();
  jumps_ = own_jumps;
  const bool in_play = rt.scene() && rt.active_scene_name() == scenes::kGameplayScene;
  // In play, a visible button alone does not count as live; the bus must be drivable or the scene
  // must change.
  if (!live) live = in_play ? why_not_drivable(rt).empty() : !visible_buttons(rt).empty();
  if (live) {
    live_at_ = now;
    return {};
  }
  // With the last live moment at 100 s, a check at 190 s still passes and the first one after that
  // reports.
  if (now - live_at_ <= kTrapSeconds) return {};
  std::ostringstream out;
  out << "the player is trapped: for " << static_cast<int>(now - live_at_)
      << " s of game time no scene was left";
  if (in_play) out << " and the bus could not be driven (" << why_not_drivable(rt) << ")";
  out << "; visible controls:";
  const auto buttons = visible_buttons(rt);
  if (buttons.empty()) out << " none";
  for (const engine::Button* b : buttons) out << " " << b->game_object().name();
  live_at_ = now;  // once a stretch
  return out.str();
}

// Collects every broken rule rather than stopping at the first, each ending in a separator.
std::string check_invariants(engine::Runtime& rt) {
  std::ostringstream out;
  const std::int32_t unlocked = rt.prefs().get_int(saved_progress::kLevelLocked);
  if (unlocked < 0 || unlocked > saved_progress::kLevelCount)
    out << "\"LevelLocked\" is " << unlocked << ", outside 0 to " << saved_progress::kLevelCount
        << "; ";
  const double scale = rt.time_scale();
  if (scale != 1.0 && scale != 0.01 && scale != 0.0001)
    out << "time scale " << scale << " is none the game sets; ";
  if (rt.scene()) {
    if (auto seats = seat_conflicts(*rt.scene()); !seats.empty()) out << seats << "; ";
  }
  if (auto stops = stop_list_problems(rt); !stops.empty()) out << stops << "; ";
  std::string s = out.str();
  // Drops the last separator, so "a; b; " becomes "a; b".
  if (s.size() >= 2) s.resize(s.size() - 2);
  return s;
}

// The counts are held by reference and must outlive the hand.
MonkeyHand::MonkeyHand(engine::Runtime& rt, unsigned seed, Habits habits, MonkeyCounts& counts)
    : rt_(rt), gen_(seed), habits_(habits), counts_(counts) {}

// All choices draw from one generator, so adding, removing or reordering a draw changes what a
// given seed plays.
void MonkeyHand::act() {
  if (habits_.drives) {
    // The counter starts at 0, so the first call picks controls. A hold of 30 then lasts 30 calls
    // before the next pick.
    if (--hold_frames_ <= 0) new_controls();
    rt_.input().set_drive(drive_);
    rt_.input().set_tilt(tilt_);
  }
  if (chance(habits_.tap)) tap_something();
  if (chance(habits_.back)) {
    rt_.input().press_back();
    ++counts_.back_presses;
    remember("back");
  }
  if (chance(habits_.scene_jump)) jump_scene();
}

// A zero chance draws nothing from the generator, so a habit switched off does not shift the other
// choices. p must not exceed 1.
bool MonkeyHand::chance(double p) {
  return p > 0.0 && std::bernoulli_distribution(p)(gen_);
}

float MonkeyHand::uniform(float lo, float hi) {
  return std::uniform_real_distribution<float>(lo, hi)(gen_);
}

void MonkeyHand::new_controls() {
  // At 60 steps a second this is half a second to five seconds.
  hold_frames_ = std::uniform_int_distribution<int>(30, 300)(gen_);
  // Clearing first releases any pedal not chosen below. The pedals are drawn independently, so
  // throttle and brake can be held together.
  drive_ = {};
  drive_.steer = chance(0.4) ? 0.0f : uniform(-1.0f, 1.0f);
  if (chance(0.65)) drive_.throttle = uniform(0.2f, 1.0f);
  if (chance(0.15)) drive_.brake = uniform(0.2f, 1.0f);
  if (chance(0.1)) drive_.reverse = uniform(0.2f, 1.0f);
  drive_.handbrake = chance(0.05);
  tilt_ = chance(0.5) ? 0.0f : uniform(-1.0f, 1.0f);
  ++counts_.drive_changes;
}

void MonkeyHand::tap_something() {
  engine::Scene* scene = rt_.scene();
  if (!scene) return;
  const auto buttons = visible_buttons(rt_);
  // Besides having nothing to tap, an empty list would make size() - 1 wrap round to a huge index.
  if (buttons.empty()) return;
  const engine::Button* b =
      buttons[std::uniform_int_distribution<std::size_t>(0, buttons.size() - 1)(gen_)];
  const auto* rect = b->game_object().get_component<engine::RectTransform>();
  if (!rect) return;
  // Somewhere on the button, as a finger lands; what is drawn above it
  // takes the tap, as it would from a player.
  const engine::Rect r = rect->screen_rect();
  // Keeps to the middle 80 percent of each side: a button from x 100 to 300 is tapped between 120
  // and 280. The braces also fix that x is drawn before y.
  const glm::vec2 at{r.min.x + r.size().x * uniform(0.1f, 0.9f),
                     r.min.y + r.size().y * uniform(0.1f, 0.9f)};
  rt_.input().push_pointer({engine::PointerEvent::Kind::Down, at, 0});
  rt_.input().push_pointer({engine::PointerEvent::Kind::Up, at, 0});
  ++counts_.taps;
  remember(b->game_object().name());
  // Buttons are told apart by name, so two sharing a name count once.
  if (tapped_.insert(b->game_object().name()).second) ++counts_.buttons_tapped;
}

void MonkeyHand::remember(std::string what) {
  recent_.push_back("frame " + std::to_string(rt_.frame_count()) + " " + what);
  // Keeps the six newest entries, oldest first.
  if (recent_.size() > 6) recent_.pop_front();
}

std::string MonkeyHand::recent() const {
  std::string out;
  for (const auto& r : recent_) out += (out.empty() ? "" : ", ") + r;
  return out.empty() ? "none" : out;
}

void MonkeyHand::jump_scene() {
  std::vector<std::string> names;
  for (const char* n : {scenes::kMenuScene, scenes::kMenuAlias, scenes::kGameplayScene})
    if (rt_.has_scene(n)) names.push_back(n);
  if (names.empty()) return;
  const std::string& name =
      names[std::uniform_int_distribution<std::size_t>(0, names.size() - 1)(gen_)];
  rt_.load_scene(name);
  // Liveness sees this count change and restarts its stretch.
  ++counts_.scene_jumps;
  remember("jump to " + name);
}

int run_monkey(engine::Runtime& rt, long frames, unsigned seed, std::ostream& report,
               MonkeyCounts& counts) {
  counts = {};
  // A load already pending is left to finish rather than replaced by the menu.
  if (!rt.scene() && !rt.scene_load_pending()) {
    if (!rt.has_scene(scenes::kMenuScene)) {
      report << "monkey: no scene to play (the game is not registered)\n";
      return 1;
    }
    rt.load_scene(scenes::kMenuScene);
  }
  MonkeyHand monkey(rt, seed, {}, counts);
  const int loads_before = rt.scenes_loaded();
  // A quit requested before the run is not counted, and the flag is never cleared, so a run counts
  // at most one.
  bool quit_seen = rt.application().quit_requested();
  Liveness liveness;
  CompletionCounter completions;
  for (long f = 0; f < frames; ++f) {
    monkey.act();
    rt.step(kFrameSeconds);
    ++counts.frames;
    if (rt.scene() && rt.active_scene_name() == scenes::kGameplayScene) ++counts.gameplay_frames;
    if (!quit_seen && rt.application().quit_requested()) {
      quit_seen = true;
      ++counts.quits;
    }
    counts.highest_unlocked =
        std::max(counts.highest_unlocked, rt.prefs().get_int(saved_progress::kLevelLocked));
    completions.observe(rt, counts.levels_completed);
    std::string broken = check_invariants(rt);
    // Liveness is asked only when the invariants hold, so its answer cannot overwrite theirs.
    if (broken.empty()) broken = liveness.check(rt, counts.scene_jumps);
    if (!broken.empty()) {
      counts.scenes_loaded = rt.scenes_loaded() - loads_before;
      // The frame here counts from 1 within this run, while the recent actions carry the runtime's
      // own frame count, so the two can differ if the runtime had already been stepped.
      report << "monkey: seed " << seed << ", frame " << f + 1 << " in scene \""
             << (rt.scene() ? rt.active_scene_name() : std::string()) << "\": " << broken
             << " (the monkey's last taps: " << monkey.recent() << ")\n";
      return 1;
    }
  }
  counts.scenes_loaded = rt.scenes_loaded() - loads_before;
  report << "monkey: seed " << seed << ", " << counts.frames << " frames ("
         << counts.gameplay_frames << " in play), " << counts.taps << " taps on "
         << counts.buttons_tapped << " buttons, " << counts.back_presses << " back presses, "
         << counts.drive_changes << " control changes, " << counts.scenes_loaded << " scene loads ("
         << counts.scene_jumps << " by the monkey), " << counts.levels_completed
         << " levels completed, highest \"LevelLocked\" " << counts.highest_unlocked
         << ": every invariant held\n";
  return 0;
}

int run_monkey(engine::Runtime& rt, long frames, unsigned seed, std::ostream& report) {
  MonkeyCounts counts;
  return run_monkey(rt, frames, seed, report, counts);
}

}  // namespace soak
