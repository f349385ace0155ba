#include "soak/person.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <glm/glm.hpp>

#include "driver/pilot.hpp"
#include "engine/core/runtime.hpp"
#include "engine/core/scene.hpp"
#include "engine/physics/physics_world.hpp"
#include "game/bus/bus_controller.hpp"
#include "game/content/road_graph.hpp"
#include "game/guide/route_guide.hpp"
#include "game/mission/game_controller.hpp"
#include "game/scenes/game_scenes.hpp"
#include "game/state/game_manager.hpp"
#include "packages/vehicle/vehicle_controller.hpp"

namespace soak {
namespace {

constexpr double kTick = 1.0 / 60.0;
constexpr int kTapGap = 30;            // ticks between two taps: a hand moves to the next button
constexpr float kMaxSteer = 34.0f;     // degrees of wheel at full lock, as a driver feels it
constexpr float kWheelbase = 6.0f;     // a city bus's, give or take
constexpr float kComfortBrake = 1.2f;  // m/s² a driver plans to slow with
constexpr float kStopShort = 1.5f;     // metres short of the goal the bus should stand

glm::vec2 flat(const glm::vec3& p) {
  return {p.x, p.z};
}

// The point `ahead` metres along the line from its start (its end if shorter).
glm::vec2 along_line(const std::vector<glm::vec3>& line, float ahead) {
  for (std::size_t i = 1; i < line.size(); ++i) {
    const glm::vec2 a = flat(line[i - 1]), b = flat(line[i]);
    const float len = glm::length(b - a);
    if (len >= ahead && len > 0.0f) return a + (b - a) * (ahead / len);
    ahead -= len;
  }
  return flat(line.back());
}

float ease(float current, float target, double dt) {
  // The window's easing of arrow-key steering: full lock in a quarter
  // second, back to the centre faster.
  const float rate = (target == 0.0f || target * current < 0.0f) ? 8.0f : 4.0f;
  const float step = rate * static_cast<float>(dt);
  return current < target ? std::min(target, current + step) : std::max(target, current - step);
}

}  // namespace

engine::DriveAxes keyboard_axes(const PersonKeys& keys, float& steer, double dt) {
  steer = ease(steer, (keys.right ? 1.0f : 0.0f) - (keys.left ? 1.0f : 0.0f), dt);
  engine::DriveAxes a;
  a.steer = steer;
  a.throttle = keys.up ? 1.0f : 0.0f;
  a.brake = keys.down ? 1.0f : 0.0f;
  if (keys.space) {
    a.brake = 1.0f;
    a.handbrake = true;
  }
  return a;
}

void Person::refresh() {
  engine::Scene* s = rt_.scene();
  if (s == scene_ && rt_.scenes_loaded() == loads_) return;
  scene_ = s;
  loads_ = rt_.scenes_loaded();
  auto find = [s](const char* name) {
    return engine::Ref<engine::GameObject>(s ? s->find(name, true) : nullptr);
  };
  gc_ = s ? s->find_component<GameController>(true) : nullptr;
  auto guides = s ? s->find_components<RouteGuide>(true) : std::vector<RouteGuide*>{};
  guide_ = guides.empty() ? nullptr : guides.front();
  settings_ = find("SettingsDialog");
  objective_ = find("ObjectiveDialog");
  open_door_ = find("OpenDoor");
  tutorial_done_ = find("TutorialCompleteDialog");
  complete_ = find("MissionCompleteDialog");
  failed_ = find("MissionFailedDialog");
  fuel_ = find("FuelDialog");
  refill_ = find("RefillTankDialog");
  repair_ = find("RepairBusDialog");
  rewarded_ = find("RewardedAdDialog");
  black_ = find("BlackImage");
  ads_ = find("AdsPanel");
  pause_ = find("PauseDialog");
  large_map_ = find("LargeMap");
  engine::GameObject* reason = s ? s->find("FailedReason", true) : nullptr;
  failed_reason_ = reason ? reason->get_component<engine::Text>() : nullptr;
  controls_chosen_ = false;
}

bool Person::shown(const engine::Ref<engine::GameObject>& o) const {
  return o && o->active_in_hierarchy();
}

PersonKeys Person::look() {
  ++tick_;
  refresh();
  if (outcome_ != Outcome::Playing) return {};
  if (shown(tutorial_done_) || (shown(complete_) && !shown(ads_))) {
    outcome_ = Outcome::Completed;
    return {};
  }
  if (shown(failed_)) {
    outcome_ = Outcome::Failed;
    why_ = failed_reason_ && !failed_reason_->text.empty() ? failed_reason_->text
                                                           : "the level failed, no reason shown";
    return {};
  }
  // Between reactions the hands stay as they are; a tap or a press is one
  // tick's.
  if (tick_ % reaction_ticks != 0) {
    PersonKeys same = held_;
    same.door = false;
    same.tap.clear();
    steer_ = ease(steer_, (same.right ? 1.0f : 0.0f) - (same.left ? 1.0f : 0.0f), kTick);
    return same;
  }
  bool handled = false;
  PersonKeys keys = dialogs(&handled);
  if (!handled) keys = drive();
  held_ = keys;
  steer_ = ease(steer_, (keys.right ? 1.0f : 0.0f) - (keys.left ? 1.0f : 0.0f), kTick);
  return keys;
}

PersonKeys Person::dialogs(bool* handled) {
  *handled = true;
  PersonKeys hold;
  hold.space = true;
  auto tap = [&](const char* name) {
    if (tick_ < next_tap_) return hold;
    next_tap_ = tick_ + kTapGap;
    PersonKeys k = hold;
    k.tap = name;
    return k;
  };
  GameController* gc = gc_.get();
  // The screen is black or an advert is up: wait with the brake on.
  if (shown(black_) || shown(ads_)) return hold;
  if (shown(settings_)) {
    // The tutorial asks for the controls: the keyboard player picks the
    // buttons and says OK.
    if (!controls_chosen_ && tick_ >= next_tap_) {
      controls_chosen_ = true;
      return tap("Buttons");
    }
    return tap("OK");
  }
  if (shown(objective_)) return tap("ObjectiveOk");
  if (shown(pause_)) return tap("Resume");
  if (shown(large_map_)) return tap("CloseMap");
  if (shown(rewarded_)) return tap("CloseRewarded");
  if (shown(fuel_) && gc) {
    // Fill up as far as the coins go, up to a full tank.
    const int coins = rt_.prefs().get_int("UserEarning");
    const int wanted = static_cast<int>(std::ceil(std::max(0.0f, 100.0f - gc->fuel) / 5.0f));
    const int steps = std::min({20, std::max(0, (coins - 50) / 100), wanted});
    if (plus_taps_ < steps) {
      if (tick_ < next_tap_) return hold;
      ++plus_taps_;
      next_tap_ = tick_ + kTapGap / 3;
      PersonKeys k = hold;
      k.tap = "Plus";
      return k;
    }
    if (tick_ < next_tap_) return hold;
    const bool bought = plus_taps_ > 0;
    plus_taps_ = 0;
    if (bought) ++refuels_;
    return tap(bought ? "Fill" : "Cancel");
  }
  if (shown(refill_)) return tap("WatchAdToRefill");
  if (shown(repair_)) {
    if (repair_tapped_ < 0) {
      repair_tapped_ = tick_;
      return tap("RepairBus");
    }
    if (tick_ - repair_tapped_ > 180) {
      repair_tapped_ = -1;
      return tap("CloseRepair");
    }
    return hold;
  }
  if (shown(open_door_)) {
    // Parked: the door button is what the screen offers.
    if (tick_ < next_tap_) return hold;
    next_tap_ = tick_ + kTapGap;
    PersonKeys k = hold;
    k.door = true;
    return k;
  }
  // Doors open, riders on their way: stay put.
  if (gc && !gc->isDoorOpen) return hold;
  *handled = false;
  return {};
}

PersonKeys Person::drive() {
  PersonKeys keys;
  GameController* gc = gc_.get();
  RouteGuide* guide = guide_.get();
  engine::GameObject* bus = gc ? gc->bus.get() : nullptr;
  if (!bus || !guide) {
    keys.space = true;
    return keys;
  }
  auto* vc = bus->get_component<vehicle::VehicleController>();
  const float speed = vc ? vc->forward_speed() : 0.0f;
  const std::vector<glm::vec3>& line = guide->path();

  // Backing out of whatever the bus is stuck on.
  if (tick_ < reverse_until_) {
    keys.down = true;
    keys.left = reverse_steer_ < 0.0f;
    keys.right = reverse_steer_ > 0.0f;
    return keys;
  }
  if (line.size() < 2) {
    // No way shown: stop and wait for it.
    keys.space = std::fabs(speed) < 0.5f;
    keys.down = !keys.space && speed > 0.0f;
    return keys;
  }

  // Steer for a point on the line a little ahead, more ahead the faster.
  const glm::vec2 at = flat(bus->position());
  const glm::vec3 f3 = bus->forward();
  const glm::vec2 fwd = glm::normalize(glm::vec2(f3.x, f3.z) + glm::vec2(1e-6f, 0.0f));
  const float look = std::clamp(6.0f + 0.9f * std::fabs(speed), 7.0f, 16.0f);
  const glm::vec2 aim = along_line(line, look);
  const glm::vec2 to_aim = aim - at;
  const float dist = std::max(1.0f, glm::length(to_aim));
  const float alpha =
      glm::radians(content::wrap_degrees(content::yaw_of(to_aim) - content::yaw_of(fwd)));
  const float wheel = glm::degrees(std::atan(2.0f * kWheelbase * std::sin(alpha) / dist));
  const float want = std::clamp(wheel / kMaxSteer, -1.0f, 1.0f);
  // Bang-bang on the arrows toward the wheel position wanted.
  constexpr float kBand = 0.1f;
  if (want > steer_ + kBand) {
    keys.right = true;
  } else if (want < steer_ - kBand) {
    keys.left = true;
  } else if (std::fabs(want) > 0.5f) {
    // Near full lock: keep the key down.
    keys.right = want > 0.0f;
    keys.left = want < 0.0f;
  }

  // How fast: slow for the turn announced, for a sharp bend of the line, for
  // what is in front and for the goal.
  float target = cruise;
  const float left = guide->distance();
  target = std::min(target, std::sqrt(2.0f * kComfortBrake * std::max(0.0f, left - kStopShort)));
  const RouteGuide::Turn turn = guide->next_turn();
  if (turn == RouteGuide::Turn::Left || turn == RouteGuide::Turn::Right) {
    const float before = std::max(0.0f, guide->turn_distance() - 6.0f);
    target =
        std::min(target, std::sqrt(corner_speed * corner_speed + 2.0f * kComfortBrake * before));
  }
  if (std::fabs(glm::degrees(alpha)) > 30.0f) target = std::min(target, corner_speed);
  bool blocked = false;
  if (auto* physics = scene_ ? rt_.scene()->find_service<engine::PhysicsWorld>() : nullptr) {
    const float free = driver::free_distance_ahead(*physics, *bus, 12.0f, 30.0f);
    const float room = std::sqrt(2.0f * 2.5f * std::max(0.0f, free - 4.0f));
    blocked = room < 0.3f && target >= 0.3f;
    target = std::min(target, room);
  }
  // Stuck behind something that does not move off (a jam the bus is part
  // of): back up a little to make room, as a driver would.
  if (blocked && std::fabs(speed) < 0.3f) {
    if (blocked_since_ < 0) blocked_since_ = tick_;
    if (tick_ - blocked_since_ > 600) {
      blocked_since_ = -1;
      reverse_until_ = tick_ + 120;
      reverse_steer_ = 0.0f;
      ++reversals_;
    }
  } else {
    blocked_since_ = -1;
  }

  if (trace_ && tick_ % 60 == 0) {
    std::fprintf(stderr,
                 "t=%.0f bus (%.1f,%.1f) v=%.1f goal %d left %.1f turn %d in %.1f want %.2f "
                 "target %.1f stop %d\n",
                 rt_.unscaled_time(), at.x, at.y, speed, static_cast<int>(guide->goal()), left,
                 static_cast<int>(turn), guide->turn_distance(), want, target,
                 gc->busController ? gc->busController->stop_index() : -1);
  }
  if (target < 0.3f) {
    if (std::fabs(speed) < 0.5f)
      keys.space = true;
    else
      keys.down = speed > 0.0f;
  } else if (speed < target - 0.7f) {
    keys.up = true;
  } else if (speed > target + 0.7f) {
    keys.down = speed > 0.3f;
  }

  // Throttle down and not moving for a few seconds: back out, steering the
  // other way.
  if (keys.up && std::fabs(speed) < 0.4f) {
    if (pushing_since_ < 0) pushing_since_ = tick_;
    if (tick_ - pushing_since_ > 180) {
      pushing_since_ = -1;
      reverse_until_ = tick_ + 100;
      reverse_steer_ = want > 0.0f ? -1.0f : 1.0f;
      ++reversals_;
    }
  } else {
    pushing_since_ = -1;
  }
  return keys;
}

PersonRun play_level_as_person(scenes::Session& session, int level, double max_seconds) {
  engine::Runtime& rt = session.runtime();
  GameManager::Instance().mission_no = level;
  rt.load_scene_now(scenes::kGameplayScene);
  Person person(rt);
  float steer = 0.0f;
  PersonRun run;
  const double start = rt.unscaled_time();
  while (person.outcome() == Person::Outcome::Playing && rt.unscaled_time() - start < max_seconds) {
    const PersonKeys keys = person.look();
    rt.input().set_drive(keyboard_axes(keys, steer, kTick));
    if (!keys.tap.empty()) rt.input().tap(keys.tap);
    if (keys.door) rt.input().tap("OpenDoor");
    rt.step(kTick);
  }
  run.completed = person.outcome() == Person::Outcome::Completed;
  run.why = person.outcome() == Person::Outcome::Playing ? "not finished in time" : person.why();
  run.seconds = rt.unscaled_time() - start;
  run.reversals = person.reversals();
  run.refuels = person.refuels();
  if (GameController* gc = rt.scene() ? rt.scene()->find_component<GameController>(true) : nullptr)
    if (gc->missionCompleteTimeText) run.time_left = gc->missionCompleteTimeText->text;
  return run;
}

}  // namespace soak
