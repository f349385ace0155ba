/*
 * Plays a running game with seeded random input and stops at the first frame that leaves its state
 * inconsistent. In each frame of run_monkey, MonkeyHand::act queues input, the runtime steps, and
 * check_invariants returns text for what is broken, or an empty string. The hand and the loop add
 * to one MonkeyCounts, which has to outlive the hand. One generator feeds the choices in turn, so
 * adding or reordering a draw changes what a seed plays.
 */
#include "soak/monkey.hpp"

#include <map>
#include <sstream>
#include <unordered_map>
#include <vector>

#include "engine/ui/ui.hpp"
#include "game/bus/bus_controller.hpp"
#include "game/bus/bus_passanger.hpp"
#include "game/scenes/game_scenes.hpp"
#include "game/state/game_manager.hpp"
#include "game/state/saved_progress.hpp"

namespace soak {
namespace {

constexpr double kFrameSeconds = 1.0 / 60.0;

// Maps seats to their buses first, so that a passenger whose target is null or is something other
// than a seat can be skipped. Returns the first clash found, not a full list.
std::string seat_conflicts(const engine::Scene& scene) {
  // Which bus seat each passenger in the world is walking to or sitting on.
  std::unordered_map<const engine::GameObject*, const BusPassanger*> holder;
  std::unordered_map<const engine::GameObject*, const engine::GameObject*> seat_bus;
  for (const BusController* bus : scene.find_components<BusController>(true))
    for (const auto& seat : bus->seats)
      if (seat) seat_bus[seat.get()] = &bus->game_object();
  for (const BusPassanger* p : scene.find_components<BusPassanger>()) {
    const engine::GameObject* seat = p->target.get();
    if (!seat || !seat_bus.count(seat)) continue;
    // emplace leaves an existing entry alone: if two passengers target one seat, the second gets
    // fresh == false and it->second is still the first, so the message can name both.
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
    // destroyed() comes first so that a dead object isn't asked for its scene. While no scene is
    // loaded, any non-null entry is reported.
    if (stop->destroyed() || rt.scene() == nullptr || &stop->scene() != rt.scene())
      return "bus_stops[" + std::to_string(i) + "] (" + stop->name() +
             ") belongs to no scene being played";
  }
  return {};
}

}  // namespace

// Collects a part from each check that fails, so one bad frame can report several broken rules at
// once.
std::string check_invariants(engine::Runtime& rt) {
  std::ostringstream out;
  const std::int32_t unlocked = rt.prefs().get_int(saved_progress::kLevelLocked);
  if (unlocked < 0 || unlocked > saved_progress::kLevelCount)
    out << "\"LevelLocked\" is " << unlocked << ", outside 0 to " << saved_progress::kLevelCount
        << "; ";
  const double scale = rt.time_scale();
  // Exact comparison, with no tolerance: a scale computed to just beside 0.01 is reported too.
  if (scale != 1.0 && scale != 0.01 && scale != 0.0001)
    out << "time scale " << scale << " is none the game sets; ";
  if (rt.scene()) {
    if (auto seats = seat_conflicts(*rt.scene()); !seats.empty()) out << seats << "; ";
  }
  if (auto stops = stop_list_problems(rt); !stops.empty()) out << stops << "; ";
  std::string s = out.str();
  // Cuts the last "; ". The size test keeps the unsigned subtraction from wrapping when nothing
  // was written.
  if (s.size() >= 2) s.resize(s.size() - 2);
  return s;
}

MonkeyHand::MonkeyHand(engine::Runtime& rt, unsigned seed, Habits habits, MonkeyCounts& counts)
    : rt_(rt), gen_(seed), habits_(habits), counts_(counts) {}

void MonkeyHand::act() {
  if (habits_.drives) {
    // hold_frames_ starts at 0, so the first call draws controls. A draw of 30 holds them for this
    // frame and the 29 after it.
    if (--hold_frames_ <= 0) new_controls();
    rt_.input().set_drive(drive_);
    rt_.input().set_tilt(tilt_);
  }
  if (chance(habits_.tap)) tap_something();
  if (chance(habits_.back)) {
    rt_.input().press_back();
    ++counts_.back_presses;
  }
  if (chance(habits_.scene_jump)) jump_scene();
}

// A chance of 0 returns before drawing, so it takes nothing from the generator. p must not exceed
// 1, the distribution's limit.
bool MonkeyHand::chance(double p) {
  return p > 0.0 && std::bernoulli_distribution(p)(gen_);
}

float MonkeyHand::uniform(float lo, float hi) {
  return std::uniform_real_distribution<float>(lo, hi)(gen_);
}

void MonkeyHand::new_controls() {
  hold_frames_ = std::uniform_int_distribution<int>(30, 300)(gen_);
  drive_ = {};
  drive_.steer = chance(0.4) ? 0.0f : uniform(-1.0f, 1.0f);
  // Each pedal is drawn by itself, so throttle and brake can be down together, in about 0.65 *
  // 0.15, or 10%, of draws.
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
  auto* events = scene->find_service<engine::EventSystem>();
  if (!events) return;
  const auto buttons = events->clickable_buttons();
  if (buttons.empty()) return;
  // The bounds are inclusive, hence size() - 1; the empty check above keeps that from wrapping.
  const engine::Button* b =
      buttons[std::uniform_int_distribution<std::size_t>(0, buttons.size() - 1)(gen_)];
  const auto* rect = b->game_object().get_component<engine::RectTransform>();
  if (!rect) return;
  // Somewhere on the button, as a finger lands; what is drawn above it
  // takes the tap, as it would from a player.
  const engine::Rect r = rect->screen_rect();
  // Stays a tenth away from the edges: a button 200 wide starting at x = 100 is tapped between 120
  // and 280.
  const glm::vec2 at{r.min.x + r.size().x * uniform(0.1f, 0.9f),
                     r.min.y + r.size().y * uniform(0.1f, 0.9f)};
  rt_.input().push_pointer({engine::PointerEvent::Kind::Down, at, 0});
  rt_.input().push_pointer({engine::PointerEvent::Kind::Up, at, 0});
  ++counts_.taps;
  if (tapped_.insert(b->game_object().name()).second) ++counts_.buttons_tapped;
}

void MonkeyHand::jump_scene() {
  std::vector<std::string> names;
  for (const char* n : {scenes::kMenuScene, scenes::kMenuAlias, scenes::kGameplayScene})
    if (rt_.has_scene(n)) names.push_back(n);
  if (names.empty()) return;
  rt_.load_scene(names[std::uniform_int_distribution<std::size_t>(0, names.size() - 1)(gen_)]);
  ++counts_.scene_jumps;
}

int run_monkey(engine::Runtime& rt, long frames, unsigned seed, std::ostream& report,
               MonkeyCounts& counts) {
  counts = {};
  // A load already pending is left to finish instead of being replaced by the menu.
  if (!rt.scene() && !rt.scene_load_pending()) {
    if (!rt.has_scene(scenes::kMenuScene)) {
      report << "monkey: no scene to play (the game is not registered)\n";
      return 1;
    }
    rt.load_scene(scenes::kMenuScene);
  }
  MonkeyHand monkey(rt, seed, {}, counts);
  // Loads from before this run are subtracted at both exits.
  const int loads_before = rt.scenes_loaded();
  // A request made before the run isn't counted, and the latch lets quits reach at most 1.
  bool quit_seen = rt.application().quit_requested();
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
    if (const std::string broken = check_invariants(rt); !broken.empty()) {
      counts.scenes_loaded = rt.scenes_loaded() - loads_before;
      report << "monkey: seed " << seed << ", frame " << f + 1 << " in scene \""
             << (rt.scene() ? rt.active_scene_name() : std::string()) << "\": " << broken << "\n";
      return 1;
    }
  }
  counts.scenes_loaded = rt.scenes_loaded() - loads_before;
  report << "monkey: seed " << seed << ", " << counts.frames << " frames ("
         << counts.gameplay_frames << " in play), " << counts.taps << " taps on "
         << counts.buttons_tapped << " buttons, " << counts.back_presses << " back presses, "
         << counts.drive_changes << " control changes, " << counts.scenes_loaded << " scene loads ("
         << counts.scene_jumps << " by the monkey), highest \"LevelLocked\" "
         << counts.highest_unlocked << ": every invariant held\n";
  return 0;
}

int run_monkey(engine::Runtime& rt, long frames, unsigned seed, std::ostream& report) {
  MonkeyCounts counts;
  return run_monkey(rt, frames, seed, report, counts);
}

}  // namespace soak
