#include "driver/autoplay.hpp"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "driver/pilot.hpp"
#include "engine/core/tick_clock.hpp"
#include "engine/physics/physics.hpp"
#include "engine/ui/ui.hpp"
#include "game/bus/bus_controller.hpp"
#include "game/content/road_graph.hpp"
#include "game/mission/game_controller.hpp"
#include "game/mission/mission_handler.hpp"
#include "game/scenery/traffic_light_system.hpp"
#include "game/scenes/game_scenes.hpp"
#include "game/state/game_manager.hpp"
#include "game/state/saved_progress.hpp"
#include "game/verdict/star_row.hpp"
#include "packages/adservices/screen.hpp"
#include "packages/vehicle/vehicle_controller.hpp"

namespace driver {

bool AutoplayResult::all_completed(std::size_t wanted) const {
  if (levels.size() != wanted) return false;
  for (const auto& l : levels)
    if (!l.completed) return false;
  return true;
}

std::string progress_line(const LevelResult& l) {
  char b[320];
  const char* bus = l.bus.empty() ? "no bus" : l.bus.c_str();
  if (l.completed)
    std::snprintf(b, sizeof b,
                  "level %2d  completed  %s, drive %.0f s, time left %s, fare %d, coins %d, "
                  "fuel %.1f, health %.0f, stars %d%s%s  %s",
                  l.level + 1, bus, l.game_seconds, l.time_left.c_str(), l.fare, l.coins,
                  static_cast<double>(l.fuel), static_cast<double>(l.health), l.stars,
                  l.left_by.empty() ? "" : ", then ", l.left_by.c_str(), l.verdict.c_str());
  else
    std::snprintf(b, sizeof b,
                  "level %2d  FAILED: %s  %s, drive %.0f s, coins %d, fuel %.1f, health %.0f",
                  l.level + 1, l.failure.c_str(), bus, l.game_seconds, l.coins,
                  static_cast<double>(l.fuel), static_cast<double>(l.health));
  return b;
}

std::string summary_line(const AutoplayResult& r, std::size_t wanted) {
  std::size_t done = 0;
  for (const auto& l : r.levels) done += l.completed ? 1 : 0;
  // Slower than real time (a window run drawing every frame) still reads
  // as a ratio, not as "0x".
  const double factor = r.real_time_factor();
  char b[320];
  std::snprintf(
      b, sizeof b,
      "autoplay: %zu of %zu levels completed; %.1f s of game time in %.2f s real time (%.*fx real "
      "time, %llu frames); %d refuels, %d buses bought, %d free-coin videos%s%s",
      done, wanted, r.game_seconds, r.wall_seconds, factor < 10.0 ? 2 : 0, factor,
      static_cast<unsigned long long>(r.frames), r.refuels, r.buses_bought, r.videos_watched,
      r.failure.empty() ? "" : "; stopped: ", r.failure.c_str());
  return b;
}

namespace {

using engine::GameObject;
using engine::Ref;

constexpr float kFuelPerMetre = 0.12f;  // at 60 frames per second, above 5 m/s
constexpr int kTapGap = 12;             // frames between two taps, as a quick thumb

bool shown(const Ref<GameObject>& o) {
  return o && o->active_in_hierarchy();
}

}  // namespace

struct Autoplay::Impl {
  Impl(scenes::Session& s, AutoplayOptions o, AutoplayResult& r)
      : session(s),
        rt(s.runtime()),
        c(s.content()),
        options(std::move(o)),
        result(r),
        graph(c.city.roads),
        pilot(graph) {
    pilot.lights = [this](int node, glm::vec2 dir) { return light_at(node, dir); };
  }

  scenes::Session& session;
  engine::Runtime& rt;
  engine::TickClock ticks;
  const content::Content& c;
  AutoplayOptions options;
  AutoplayResult& result;
  double start_time = 0.0;
  std::chrono::steady_clock::time_point first_act;
  content::RoadGraph graph;
  Pilot pilot;

  std::size_t next = 0;  // index into options.levels of the level to play next
  bool finished = false;
  // The level being played was seen completed.
  bool completion_seen = false;
  int unlocked_at_start = 0;
  int retried = 0;  // restarts after failures, over the whole run
  int cooldown = 0;
  const engine::Scene* cached_scene = nullptr;
  int cached_loads = -1;

  // Menu.
  Ref<GameObject> menu_buttons, bus_selection, level_selection, black_image, loading_screen,
      cash_dialog, reward_dialog, select_button, buy_button, exit_dialog, controls_selector;
  std::vector<Ref<GameObject>> entries;
  bool level_tapped = false;
  bool reward_tried = false;
  bool reward_watch_tapped = false;
  double reward_since = 0.0;
  double scene_since = 0.0;

  // Gameplay.
  Ref<GameController> gc;
  Ref<GameObject> complete_dialog, failed_dialog, tutorial_done, objective, settings, fuel_dialog,
      refill_dialog, repair_dialog, open_door, ads_panel, game_reward_dialog, pause_dialog;
  Ref<engine::Text> clock;
  std::vector<Ref<TrafficLightSystem>> light_groups;
  int playing = -1;  // level being played, -1 between levels
  double level_start = 0.0;
  std::string last_clock;
  bool settings_step = false;
  // Where the driver is heading.
  enum class Goal { None, Stop, Fuel } goal = Goal::None;
  Ref<GameObject> goal_object;
  double goal_since = 0.0;
  float goal_nudge = 0.0f;
  bool refuel_wanted = false;
  bool just_filled = false;
  int plus_taps = 0;
  // The tank as last seen, and whose tank it was.
  Ref<GameController> fuel_of;
  float last_fuel = 0.0f;
  double offer_tapped = -1.0;
  double video_gone_at = -1.0;  // the refill offer up with no video playing, since
  double repair_tapped = -1.0;
  int completions = 0;
  enum class Unblock { None, Creep, Reverse, Push } unblock = Unblock::None;
  double blocked_since = -1.0;
  double wedged_since = -1.0;
  float last_throttle = 0.0f;
  double unblock_until = 0.0;
  glm::vec2 unblock_from{0.0f};
  bool trace = std::getenv("KERBSIDE_AUTOPLAY_TRACE") != nullptr;

  double now() const { return rt.unscaled_time(); }

  void tap(const std::string& name) {
    if (trace) std::fprintf(stderr, "t=%.1f tap %s\n", now(), name.c_str());
    rt.input().tap(name);
    cooldown = kTapGap;
  }

  void refresh_cache() {
    engine::Scene* s = rt.scene();
    if (s == cached_scene && rt.scenes_loaded() == cached_loads) return;
    cached_scene = s;
    cached_loads = rt.scenes_loaded();
    // A level left before its end (another hand tapped Restart, Home or Menu)
    // is played again from its start: the way back, not the end of the run.
    // The store unlocks the next level at a completion: seen there too when
    // the frame of the completion was also the frame another hand left it.
    if (playing >= 0 && (completion_seen || unlocked() > unlocked_at_start)) {
      // Completed, then taken home or restarted by another hand before the
      // driver saw the dialog: the level counts, and is not played again.
      credit_unseen_completion("Menu");
    } else if (playing >= 0) {
      if (trace) std::fprintf(stderr, "t=%.1f level %d left early\n", now(), playing + 1);
      playing = -1;
      ++result.levels_left;
    }
    auto find = [s](const char* name) {
      return Ref<GameObject>(s ? s->find(name, true) : nullptr);
    };
    menu_buttons = find("MenuButtons");
    bus_selection = find("BusSelection");
    level_selection = find("LevelSelection");
    black_image = find("BlackImage");
    loading_screen = find("LoadingScreen");
    cash_dialog = find("InsufficientCashDialog");
    reward_dialog = find("RewardedAdDialog");
    select_button = find("SelectButton");
    buy_button = find("BuyButton");
    exit_dialog = find("ExitDialog");
    controls_selector = find("ControlsSelector");
    entries.clear();
    for (const auto& b : c.buses) entries.push_back(find(b.name.c_str()));
    level_tapped = false;
    reward_tried = false;
    reward_watch_tapped = false;
    scene_since = now();

    gc = s ? s->find_component<GameController>(true) : nullptr;
    complete_dialog = find("MissionCompleteDialog");
    failed_dialog = find("MissionFailedDialog");
    tutorial_done = find("TutorialCompleteDialog");
    objective = find("ObjectiveDialog");
    settings = find("SettingsDialog");
    fuel_dialog = find("FuelDialog");
    refill_dialog = find("RefillTankDialog");
    repair_dialog = find("RepairBusDialog");
    open_door = find("OpenDoor");
    ads_panel = find("AdsPanel");
    game_reward_dialog = reward_dialog;
    pause_dialog = find("PauseDialog");
    GameObject* clock_object = s ? s->find("MissionTime", true) : nullptr;
    clock = clock_object ? clock_object->get_component<engine::Text>() : nullptr;
    goal = Goal::None;
    pilot.clear();
    light_groups.assign(graph.nodes().size(), nullptr);
    for (const auto& group : c.city.traffic_lights) {
      const int n = graph.node_index(group.node);
      GameObject* o = s ? s->find(group.name, true) : nullptr;
      if (n >= 0 && o)
        light_groups[static_cast<std::size_t>(n)] = o->get_component<TrafficLightSystem>();
    }
  }

  // The lights as a driver reads them: sets 0, 1, 4, 5 let the roads along z
  // go (1 and 5 amber), the others the roads along x.
  Pilot::Light light_at(int node, glm::vec2 dir) const {
    if (node < 0 || static_cast<std::size_t>(node) >= light_groups.size() ||
        !light_groups[static_cast<std::size_t>(node)])
      return Pilot::Light::None;
    const int set = light_groups[static_cast<std::size_t>(node)]->current();
    const bool z_phase = (set / 2) % 2 == 0;
    const bool along_z = std::fabs(dir.y) > std::fabs(dir.x);
    if (z_phase != along_z) return Pilot::Light::Red;
    return set % 2 == 1 ? Pilot::Light::Amber : Pilot::Light::Green;
  }

  bool in_menu() const {
    const std::string& n = rt.active_scene_name();
    return n == scenes::kMenuScene || n == scenes::kMenuAlias;
  }

  // --- the menu ----------------------------------------------------------------
  int coins() const { return rt.prefs().get_int("UserEarning"); }
  int unlocked() const { return rt.prefs().get_int(saved_progress::kLevelLocked); }
  bool owned(std::size_t k) const { return k == 0 || rt.prefs().get_int(c.buses[k].name) == 0; }

  // The best bus we own, or can buy and still keep money for fuel.
  std::size_t wanted_bus() const {
    std::size_t best = 0;
    for (std::size_t k = 0; k < c.buses.size(); ++k)
      if (owned(k) || coins() - c.buses[k].price >= 2500) best = k;
    return best;
  }

  // The free-coins video: watch it, then close the dialog once it has paid
  // (or said that no video is there).
  void reward_step() {
    if (!reward_watch_tapped) {
      reward_watch_tapped = true;
      reward_since = now();
      return tap("WatchVideo");
    }
    GameObject* d = reward_dialog.get();
    GameObject* paid = d ? d->find_descendant("RewardDone") : nullptr;
    GameObject* none = d ? d->find_descendant("AdNotAvailable") : nullptr;
    const bool over = (paid && paid->active_self()) || (none && none->active_self());
    if (over || now() - reward_since > 40.0) {
      if (paid && paid->active_self()) ++result.videos_watched;
      reward_watch_tapped = false;
      return tap("CloseRewarded");
    }
  }

  void menu_step() {
    if (shown(loading_screen) || shown(black_image)) return;
    if (shown(exit_dialog)) return tap("NoButton");
    if (shown(controls_selector)) return tap("OK");
    if (shown(cash_dialog)) return tap("InsufficientCashClose");
    if (shown(reward_dialog)) return reward_step();
    if (shown(menu_buttons)) {
      // Short of coins for fuel and buses: the free-coins offer, once a visit.
      // (The video service needs a few seconds after the menu opens.)
      if (coins() < 2000 && !reward_tried) {
        if (now() - scene_since < 4.0) return;
        reward_tried = true;
        return tap("FreeCashButton");
      }
      return tap("PlayButton");
    }
    if (shown(bus_selection)) {
      std::size_t current = entries.size();
      for (std::size_t k = 0; k < entries.size(); ++k)
        if (shown(entries[k])) current = k;
      if (current == entries.size()) return;  // the model appears a moment after the screen
      const std::size_t want = wanted_bus();
      if (current < want) return tap("NextBusButton");
      if (current > want) return tap("LastBusButton");
      if (shown(buy_button) && !owned(current)) {
        ++result.buses_bought;
        return tap("BuyButton");
      }
      if (shown(select_button)) return tap("SelectButton");
      return;
    }
    if (shown(level_selection)) {
      const int level = options.levels[next];
      const std::string name = "Level" + std::to_string(level + 1);
      if (!level_tapped) {
        GameObject* b = rt.scene()->find(name);
        auto* button = b ? b->get_component<engine::Button>() : nullptr;
        if (!button || !button->can_click()) {
          stop("level " + std::to_string(level + 1) + " is locked");
          return;
        }
        level_tapped = true;
        return tap(name);
      }
      return tap("LoadGameButton");
    }
  }

  // --- the gameplay scene ----------------------------------------------------------
  Pilot::Vehicle vehicle_of(const GameObject& bus, const vehicle::VehicleController& vc,
                            const content::Bus* spec) const {
    Pilot::Vehicle v;
    const glm::vec3 p = bus.position();
    v.position = {p.x, p.z};
    const glm::vec3 f = bus.forward();
    v.yaw = content::yaw_of({f.x, f.z});
    v.speed = vc.forward_speed();
    if (spec) {
      v.length = spec->size.z;
      v.wheelbase = spec->driving.wheelbase;
      v.max_steer = spec->driving.max_steer;
      v.top_speed = spec->driving.top_speed;
    }
    return v;
  }

  GameObject* active_stop() const {
    for (const auto& s : GameManager::Instance().bus_stops)
      if (s && s->active_in_hierarchy()) return s.get();
    return nullptr;
  }

  std::optional<content::RoadGraph::Place> kerb_place(const GameObject& o, float nudge) const {
    const glm::vec3 p = o.position();
    const glm::vec3 f = o.forward();
    auto place = graph.locate({p.x, p.z}, content::yaw_of({f.x, f.z}), 15.0f);
    if (place) place->along = std::min(place->along + nudge, graph.lanes()[place->lane].length);
    return place;
  }

  const content::FuelStation* nearest_station(const Pilot::Vehicle& v, float* distance) const {
    const content::FuelStation* best = nullptr;
    float best_d = 1e9f;
    for (const auto& fs : c.city.fuel_stations) {
      auto place = graph.locate({fs.pose.position.x, fs.pose.position.z}, fs.pose.yaw, 15.0f);
      if (!place) continue;
      if (auto d = pilot.distance_to(v, *place); d && *d < best_d) {
        best_d = *d;
        best = &fs;
      }
    }
    if (distance) *distance = best_d;
    return best;
  }

  void begin_level(int level) {
    playing = level;
    completion_seen = false;
    unlocked_at_start = unlocked();
    level_start = now();
    last_clock.clear();
    goal = Goal::None;
    settings_step = false;
    offer_tapped = repair_tapped = -1.0;
  }

  // A completion another hand moved on from before the driver saw its dialog.
  void credit_unseen_completion(const char* left_by) {
    ++completions;
    end_level(true, "");
    result.levels.back().left_by = left_by;
    report(result.levels.back());
    if (next >= options.levels.size()) finished = true;
  }

  void end_level(bool completed, const std::string& failure) {
    LevelResult l;
    l.level = playing;
    l.completed = completed;
    l.failure = failure;
    l.time_left = last_clock;
    if (gc && gc->missionCompleteTimeText && !gc->missionCompleteTimeText->text.empty())
      l.time_left = gc->missionCompleteTimeText->text;
    if (gc && gc->missionHandler) l.fare = GameManager::Instance().mission_reward;
    l.coins = coins();
    l.fuel = gc ? gc->fuel : 0.0f;
    l.health = gc ? gc->health : 0.0f;
    l.game_seconds = now() - level_start;
    l.bus = bus_title(GameManager::Instance().bus_name);
    read_verdict(l);
    result.levels.push_back(l);
    playing = -1;
    ++next;
    if (!completed) stop("level " + std::to_string(l.level + 1) + " failed: " + failure);
  }

  // The garage's name for a bus, as the player knows it.
  std::string bus_title(const std::string& name) const {
    for (const auto& b : c.buses)
      if (b.name == name) return b.title.empty() ? name : b.title;
    return name;
  }

  // The stars and the line on whichever dialog closed the level.
  void read_verdict(LevelResult& l) const {
    for (const auto& dialog : {complete_dialog, tutorial_done}) {
      GameObject* d = dialog.get();
      if (!d || !d->active_in_hierarchy()) continue;
      GameObject* row = d->find_descendant("VerdictStars");
      auto* panel = row ? row->get_component<verdict::VerdictPanel>() : nullptr;
      GameObject* words = d->find_descendant("VerdictLine");
      auto* line = words ? words->get_component<engine::Text>() : nullptr;
      if (panel) l.stars = panel->shown();
      if (line) l.verdict = line->text;
    }
  }

  void report(const LevelResult& l) {
    if (options.progress) {
      std::fprintf(options.progress, "%s\n", progress_line(l).c_str());
      std::fflush(options.progress);
    }
  }

  void stop(const std::string& why) {
    if (result.failure.empty()) result.failure = why;
    finished = true;
  }

  // Whether carrying on in the scene beats a fresh start from the menu: the
  // bus stays where it is, with the fuel it has, so the next level's first
  // stop must be about as near as the level's own start point, and the tank
  // full enough for the way there.
  bool next_in_place_pays(int level) {
    GameController* g = gc.get();
    GameObject* bus = g ? g->bus.get() : nullptr;
    auto* vc = bus ? bus->get_component<vehicle::VehicleController>() : nullptr;
    if (!bus || !vc || level < 0 || level >= static_cast<int>(c.levels.size())) return false;
    const content::Level& l = c.levels[static_cast<std::size_t>(level)];
    const content::Pose& first = l.stops.front().placeholder;
    auto goal = graph.locate({first.position.x, first.position.z}, first.yaw, 15.0f);
    if (!goal) return false;
    const Pilot::Vehicle here = vehicle_of(*bus, *vc, c.find_bus(GameManager::Instance().bus_name));
    Pilot::Vehicle start = here;
    start.position = {l.start.position.x, l.start.position.z};
    start.yaw = l.start.yaw;
    const auto from_here = pilot.distance_to(here, *goal);
    const auto designed = pilot.distance_to(start, *goal);
    if (!from_here || !designed) return false;
    // The rest of the route, stop to stop, must not need a detour for fuel.
    float route = *from_here;
    for (std::size_t k = 1; k < l.stops.size(); ++k) {
      const content::Pose& a = l.stops[k - 1].placeholder;
      const content::Pose& b = l.stops[k].placeholder;
      Pilot::Vehicle at = here;
      at.position = {a.position.x, a.position.z};
      at.yaw = a.yaw;
      auto to = graph.locate({b.position.x, b.position.z}, b.yaw, 15.0f);
      auto d = to ? pilot.distance_to(at, *to) : std::nullopt;
      if (!d) return false;
      route += *d;
    }
    return *from_here <= *designed + 60.0f && g->fuel > kFuelPerMetre * route * 1.4f + 15.0f;
  }

  // What to do after a completed level: carry on in the scene or go home.
  void leave_completed(const char* next_button, const char* menu_button) {
    const bool more = next < options.levels.size();
    const bool consecutive = more && options.levels[next] == result.levels.back().level + 1;
    const bool go_next = consecutive && next_in_place_pays(options.levels[next]);
    result.levels.back().left_by = more ? (go_next ? "Next" : "Menu") : "";
    report(result.levels.back());
    if (!more) {
      finished = true;
      return;
    }
    tap(go_next ? next_button : menu_button);
  }

  void gameplay_step() {
    GameController* g = gc.get();
    if (!g || !g->bus) return;
    count_refills(*g);
    GameManager& state = GameManager::Instance();
    if (clock && !clock->text.empty()) last_clock = clock->text;

    if (playing < 0) {
      if (next >= options.levels.size()) return;
      if (state.mission_no != options.levels[next]) {
        // Not the level wanted (a completed one restarted, another one
        // chosen): home, and choose again.
        if (trace)
          std::fprintf(stderr, "t=%.1f level %d is not the one wanted: home\n", now(),
                       state.mission_no + 1);
        return go_home();
      }
      if (!g->isMissionComplete) begin_level(state.mission_no);
      return;
    }
    if (state.mission_no != playing) {
      // Moved on in place before the driver saw the level end (a quick hand
      // tapped "Next" on the complete dialog): that level was completed.
      // The next frame takes the new one up, or goes home if it is not wanted.
      return credit_unseen_completion("Next");
    }
    if (g->isMissionComplete) completion_seen = true;
    if (g->isMissionComplete && !(shown(complete_dialog) || shown(tutorial_done))) {
      hold();
      return;  // the completion dialogs are on their way (the advert first, online)
    }
    if (shown(tutorial_done) || (shown(complete_dialog) && !shown(ads_panel))) {
      ++completions;
      end_level(true, "");
      if (shown(tutorial_done))
        leave_completed("TutorialNext", "TutorialMenu");
      else
        leave_completed("Next", "Menu");
      return;
    }
    if (shown(failed_dialog) && retried < options.retries) {
      ++retried;
      if (trace) std::fprintf(stderr, "t=%.1f level %d failed: again\n", now(), playing + 1);
      return tap("Restart");  // the scene reloads: played again from its start
    }
    if (shown(failed_dialog)) {
      const bool wet = g->bus && g->bus->position().y < -0.5f;
      const std::string why =
          wet ? "drove into the water"
          : g->fuel <= 0.0f
              ? "out of fuel"
              : (last_clock.empty() ? "failed" : "failed with the clock at " + last_clock);
      end_level(false, why);
      report(result.levels.back());
      return;
    }
    if (now() - level_start > options.max_level_seconds) {
      end_level(false, "gave up after " +
                           std::to_string(static_cast<int>(options.max_level_seconds)) + " s");
      report(result.levels.back());
      return;
    }
    if (shown(ads_panel)) return hold();
    if (shown(pause_dialog)) return tap("Resume");

    // Dialogs a player would deal with first.
    if (shown(settings)) {
      hold();
      if (!settings_step) {
        settings_step = true;
        return tap("Buttons");
      }
      return tap("OK");
    }
    if (shown(objective)) return tap("ObjectiveOk");
    if (shown(game_reward_dialog)) return tap("CloseRewarded");
    if (shown(fuel_dialog)) return fuel_step(*g);
    if (!shown(refill_dialog)) offer_tapped = -1.0;
    if (shown(refill_dialog) && offer_tapped < 0.0) {
      offer_tapped = now();
      return tap("WatchAdToRefill");
    }
    // No video came (none to be had, or it failed): the tank stays dry, and
    // a player would give up rather than wait for ever.
    if (shown(refill_dialog) && !adservices::showing()) {
      if (video_gone_at < 0.0) video_gone_at = now();
    } else {
      video_gone_at = -1.0;
    }
    if (shown(refill_dialog) && video_gone_at >= 0.0 && now() - video_gone_at > 20.0)
      return tap("GiveUp");
    if (shown(repair_dialog)) {
      if (repair_tapped < 0.0) {
        repair_tapped = now();
        return tap("RepairBus");
      }
      if (now() - repair_tapped > 3.0) {
        repair_tapped = -1.0;
        return tap("CloseRepair");
      }
    }
    if (shown(open_door)) {
      hold();
      goal = Goal::None;
      return tap("OpenDoor");
    }
    drive(*g);
  }

  // To the menu from wherever the gameplay scene is.
  void go_home() {
    hold();
    if (shown(pause_dialog)) return tap("Home");
    if (shown(tutorial_done)) return tap("TutorialMenu");
    if (shown(complete_dialog) || shown(failed_dialog)) return tap("Menu");
    if (shown(ads_panel)) return;
    return tap("Pause");
  }

  void hold() {
    engine::DriveAxes axes;
    axes.handbrake = true;
    rt.input().set_drive(axes);
  }

  // Every refill counts: the driver's own at a station, and a dry tank
  // topped up by a video (the tank only ever rises by a refill).
  void count_refills(GameController& g) {
    if (fuel_of.get() != &g) {
      fuel_of = &g;
    } else if (g.fuel > last_fuel) {
      ++result.refuels;
    }
    last_fuel = g.fuel;
  }

  void fuel_step(GameController& g) {
    hold();
    // Whatever happens here, the next goal is chosen afresh afterwards.
    goal = Goal::None;
    pilot.clear();
    if (!refuel_wanted) {
      plus_taps = 0;
      return tap("Cancel");
    }
    // Up to a full tank, keeping what the station holds back.
    const int affordable = std::max(0, (coins() - 50) / 100);
    const int wanted = static_cast<int>(std::ceil(std::max(0.0f, 100.0f - g.fuel) / 5.0f));
    const int steps = std::min({20, affordable, wanted});
    if (plus_taps < steps) {
      ++plus_taps;
      rt.input().tap("Plus");
      return;
    }
    plus_taps = 0;
    refuel_wanted = false;
    if (steps == 0) return tap("Cancel");
    just_filled = true;
    tap("Fill");
  }

  void drive(GameController& g) {
    GameObject* bus = g.bus.get();
    auto* vc = bus ? bus->get_component<vehicle::VehicleController>() : nullptr;
    if (!bus || !vc) return;
    const content::Bus* spec = c.find_bus(GameManager::Instance().bus_name);
    const Pilot::Vehicle v = vehicle_of(*bus, *vc, spec);
    if (!vc->player_control) return hold();  // parked in a bay: the doors come first

    GameObject* stop_obj = active_stop();
    // Choose the goal: the active stop, or a fuel station first when the tank
    // would not last the leg.
    if (goal == Goal::None || (goal == Goal::Stop && goal_object.get() != stop_obj) ||
        (goal != Goal::None && !goal_object)) {
      goal = Goal::None;
      pilot.clear();
      goal_nudge = 0.0f;
      if (!stop_obj) return hold();
      float leg = 0.0f;
      if (auto place = kerb_place(*stop_obj, 0.0f))
        if (auto d = pilot.distance_to(v, *place)) leg = *d;
      // The rest of the route after this leg, stop to stop.
      float rest = 0.0f;
      const auto& stops = GameManager::Instance().bus_stops;
      bool after = false;
      for (std::size_t k = 0; k + 1 < stops.size(); ++k) {
        if (stops[k].get() == stop_obj) after = true;
        if (!after || !stops[k] || !stops[k + 1]) continue;
        const glm::vec3 a = stops[k]->position(), fa = stops[k]->forward();
        Pilot::Vehicle at = v;
        at.position = {a.x, a.z};
        at.yaw = content::yaw_of({fa.x, fa.z});
        if (auto place = kerb_place(*stops[k + 1], 0.0f))
          if (auto d = pilot.distance_to(at, *place)) rest += *d;
      }
      float to_station = 0.0f;
      const content::FuelStation* station = nearest_station(v, &to_station);
      // Fill up when this leg would leave too little, or when the whole rest
      // of the route would and a station is near enough on the way.
      // A tank holds 100: no need beyond what one fill gives, and none right
      // after a fill.
      const bool short_for_leg =
          g.fuel < std::min(kFuelPerMetre * leg * 1.35f + 15.0f, 90.0f) || g.fuel < 35.0f;
      const bool short_for_route =
          g.fuel < std::min(kFuelPerMetre * (leg + rest) * 1.3f + 12.0f, 85.0f) &&
          to_station < 80.0f;
      const bool short_of_fuel = (short_for_leg || short_for_route) && !just_filled;
      just_filled = false;
      if (station && short_of_fuel && coins() >= 250 &&
          g.fuel > kFuelPerMetre * to_station * 0.9f) {
        goal = Goal::Fuel;
        refuel_wanted = true;
        goal_object = rt.scene()->find(station->name, true);
      } else {
        goal = Goal::Stop;
        goal_object = stop_obj;
      }
      goal_since = now();
    }
    if (!goal_object) return hold();
    if (!pilot.has_route() || pilot.lost(v)) {
      auto place = kerb_place(*goal_object, goal_nudge);
      if (!place || !pilot.plan(v, *place)) {
        stop("no road to " + goal_object->name());
        return;
      }
    }
    // Stopped at the spot for a while without the stop taking the bus (or
    // the station its dialog): creep on a little.
    const float at_spot = 2.0f + Pilot::kStopShort;
    if (pilot.remaining() < at_spot && std::fabs(v.speed) < 0.3f) {
      if (now() - goal_since > 8.0) {
        goal_nudge += 4.0f;
        goal_since = now();
        pilot.clear();
      }
    } else if (pilot.remaining() >= at_spot) {
      goal_since = now();
    }
    auto& physics = rt.scene()->service<engine::PhysicsWorld>();
    float ahead = free_distance_ahead(physics, *bus, v.length, 22.0f);
    // Held up by something that does not move on (a car waiting for the bus
    // that blocks it in turn): after a while edge on; if that gets nowhere,
    // back off a little and go through, as an impatient driver would.
    const double t = now();
    if (unblock == Unblock::None) {
      // Wedged against something the lane check does not see (a wall, a
      // kerb corner): full throttle and no way on. Back off at once.
      if (last_throttle > 0.5f && std::fabs(v.speed) < 0.3f) {
        if (wedged_since < 0.0) wedged_since = t;
        if (t - wedged_since > 3.0) {
          unblock = Unblock::Reverse;
          unblock_until = t + 2.5;
          wedged_since = -1.0;
        }
      } else {
        wedged_since = -1.0;
      }
      if (ahead < 6.0f && std::fabs(v.speed) < 0.5f) {
        if (blocked_since < 0.0) blocked_since = t;
        if (t - blocked_since > 4.0) {
          unblock = Unblock::Creep;
          unblock_until = t + 4.0;
          unblock_from = v.position;
        }
      } else {
        blocked_since = -1.0;
      }
    }
    float cruise_cap = 1e9f;
    if (unblock != Unblock::None && t >= unblock_until) {
      if (unblock == Unblock::Creep && glm::length(v.position - unblock_from) < 2.0f) {
        unblock = Unblock::Reverse;
        unblock_until = t + 2.0;
      } else if (unblock == Unblock::Reverse) {
        unblock = Unblock::Push;
        unblock_until = t + 4.0;
      } else {
        unblock = Unblock::None;
        blocked_since = -1.0;
      }
    }
    if (unblock == Unblock::Reverse) {
      engine::DriveAxes back;
      back.brake = 1.0f;  // from a standstill the brake backs the bus up
      last_throttle = 0.0f;
      rt.input().set_drive(back);
      pilot.clear();
      return;
    }
    if (unblock == Unblock::Creep) {
      ahead = std::max(ahead, 7.5f);
    } else if (unblock == Unblock::Push) {
      ahead = 1e9f;
      cruise_cap = 6.0f;
    }
    const float cruise = std::min({c.city.roads.speed_limit, v.top_speed * 0.85f, cruise_cap});
    const engine::DriveAxes axes = pilot.drive(v, ahead, cruise);
    last_throttle = axes.throttle;
    rt.input().set_drive(axes);
    if (trace && rt.frame_count() % 30 == 0)
      std::fprintf(stderr,
                   "t=%.1f goal=%s pos=(%.1f,%.1f) yaw=%.0f v=%.1f left=%.1f ahead=%.0f steer=%.2f "
                   "thr=%.2f brk=%.2f fuel=%.1f\n",
                   now(), goal_object ? goal_object->name().c_str() : "-", v.position.x,
                   v.position.y, v.yaw, v.speed, pilot.remaining(), std::min(ahead, 999.0f),
                   axes.steer, axes.throttle, axes.brake, g.fuel);
  }

  void frame() {
    refresh_cache();
    if (cooldown > 0) {
      --cooldown;
      if (!in_menu() && gc) {
        // Hands stay on the wheel between taps.
        if (shown(open_door) || shown(fuel_dialog) || shown(settings))
          hold();
        else if (playing >= 0 && !gc->isMissionComplete)
          drive(*gc);
      }
      return;
    }
    if (rt.scene_load_pending()) return;
    if (in_menu()) {
      if (next < options.levels.size()) menu_step();
    } else if (rt.active_scene_name() == scenes::kGameplayScene) {
      gameplay_step();
    }
  }
};

Autoplay::Autoplay(scenes::Session& session, AutoplayOptions options)
    : impl_(std::make_unique<Impl>(session, std::move(options), result_)) {}

Autoplay::~Autoplay() = default;

bool Autoplay::act() {
  Impl& d = *impl_;
  if (d.finished) return false;
  if (d.next >= d.options.levels.size() && d.playing < 0) {
    d.finished = true;
    return false;
  }
  // Real time from the first look on, for a loop that steps the runtime
  // itself (the window) as much as for run().
  const auto now = std::chrono::steady_clock::now();
  if (result_.frames == 0) d.first_act = now;
  d.frame();
  ++result_.frames;
  result_.game_seconds = d.rt.unscaled_time() - d.start_time;
  result_.wall_seconds = std::chrono::duration<double>(now - d.first_act).count();
  return !d.finished;
}

bool Autoplay::step() {
  Impl& d = *impl_;
  if (d.finished) return false;
  // One display frame of 1/fps s, run in the game's fixed ticks as the window
  // runs it: the driver looks and acts before every tick.
  engine::run_ticks(d.rt, d.ticks, 1.0 / d.options.fps, [this] { return act(); });
  result_.game_seconds = d.rt.unscaled_time() - d.start_time;
  return !d.finished;
}

void Autoplay::unlock_listed_levels() {
  Impl& d = *impl_;
  if (d.options.levels.empty()) return;
  engine::PrefsStore& p = d.rt.prefs();
  const int highest = d.options.levels.back();
  if (saved_progress::IsLevelUnlocked(p.get_int(saved_progress::kLevelLocked), highest)) return;
  // The menu's first start resets the unlocks: let it run first.
  if (p.get_int(saved_progress::kFirstRunMarker) == 0) d.rt.step(engine::TickClock::kTick);
  saved_progress::UnlockThrough(p, highest);
  if (d.options.progress)
    std::fprintf(d.options.progress, "autoplay: levels 1 to %d unlocked for this run\n",
                 highest + 1);
  // The menu reads the unlocks when it starts.
  d.rt.load_scene(scenes::kMenuScene);
}

AutoplayResult Autoplay::run() {
  Impl& d = *impl_;
  unlock_listed_levels();
  while (step()) {
  }
  if (d.options.progress) {
    std::fprintf(d.options.progress, "%s\n",
                 summary_line(result_, d.options.levels.size()).c_str());
    std::fflush(d.options.progress);
  }
  return result_;
}

}  // namespace driver
