/*
 * Turns the bus's motion into counted faults, once per physics step. FixedUpdate starts the counts
 * afresh when the mission number changes, makes sure the current bus is bound, and then looks at
 * the doors, the crossings and the comfort of the ride in that order. Doors are looked at even
 * while the bus is held; the other two need a free bus and a mission still running. Collisions
 * arrive outside this path, through a callback that Bind sets on the bus. Each check remembers the
 * state of the step before, so a fault counts when it begins and not again while it lasts.
 */
#include "game/verdict/ride_watcher.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/anim/animator.hpp"
#include "engine/core/runtime.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigidbody.hpp"
#include "game/bus/bus_controller.hpp"
#include "game/mission/game_controller.hpp"
#include "game/scenery/traffic_light_system.hpp"
#include "game/state/game_manager.hpp"
#include "packages/vehicle/vehicle_controller.hpp"

namespace verdict {
namespace {

glm::vec3 flat(glm::vec3 v) {
  return {v.x, 0.0f, v.z};
}

// A vector with almost no horizontal part would mean dividing by nearly zero, so it gives +z
// instead.
glm::vec3 flat_unit(glm::vec3 v) {
  const glm::vec3 f = flat(v);
  const float l = glm::length(f);
  return l > 1e-4f ? f / l : glm::vec3(0.0f, 0.0f, 1.0f);
}

// One stretch over a limit counts once: on the way over.
bool Crossed(float value, float limit, float release, bool& over) {
  if (!over && value > limit) {
    over = true;
    return true;
  }
  // Between the two thresholds nothing changes. With a limit of 2.0 and a release of 0.75, a value
  // counts above 2.0 and can count again only after falling below 1.5; a wobble between 1.8 and
  // 2.1 is one fault.
  if (over && value < limit * release) over = false;
  return false;
}

}  // namespace

// Clears what belongs to the level's counts and keeps the bound bus and its door state, which Bind
// looks after.
void RideWatcher::Reset() {
  faults_ = {};
  have_last_ = false;
  along_ = across_ = 0.0f;
  braking_over_ = accelerating_over_ = cornering_over_ = false;
  going_ = 1.0f;
  peak_braking_ = peak_acceleration_ = peak_lateral_ = 0.0f;
  free_speed_ = 0.0f;
  inside_.assign(crossings.size(), false);
}

void RideWatcher::Bind() {
  GameController* gc = gameController.get();
  engine::GameObject* bus = gc ? gc->bus.get() : nullptr;
  // The components are looked up again only when the bus has changed, so the calls made on the
  // other steps cost little.
  if (bus == bus_.get()) return;
  bus_ = bus;
  body_ = bus ? bus->get_component<engine::Rigidbody>() : nullptr;
  doors_ = bus ? bus->get_component<engine::Animator>() : nullptr;
  if (auto* box = bus ? bus->get_component<engine::BoxCollider>() : nullptr)
    half_length_ = box->size.z * 0.5f;
  // Starts from the doors' present state, so doors already open on a new bus do not count as just
  // opened.
  doors_open_ = doors_ && doors_->get_bool("DoorOpen");
  have_last_ = false;
  if (auto* contacts = bus ? bus->get_component<BusController>() : nullptr) {
    engine::Ref<RideWatcher> self = engine::ref_cast<RideWatcher>(ref());
    // The callback holds a reference and checks it at each contact, so it does not depend on a raw
    // pointer to this watcher.
    contacts->on_struck = [self](float speed) {
      if (RideWatcher* w = self.get()) w->Struck(speed);
    };
  }
}

bool RideWatcher::Counting() const {
  const GameController* gc = gameController.get();
  return gc && !gc->isMissionComplete && !gc->isMissionFailed;
}

void RideWatcher::Struck(float speed) {
  // A contact at exactly the harmless speed does not count, nor does one after the mission is
  // completed or failed.
  if (!Counting() || speed <= limits.harmless_contact_speed) return;
  ++faults_.collisions;
  Minded("a collision", speed, "m/s");
}

void RideWatcher::Minded(const char* what, float value, const char* unit) const {
  char line[128];
  std::snprintf(line, sizeof line, "riders minded %s (%.1f %s)", what, static_cast<double>(value),
                unit);
  engine::log(line);
}

void RideWatcher::FixedUpdate() {
  const int level = GameManager::Instance().mission_no;
  // level_ starts at -1, so the first step with a real mission number resets too. Starting the
  // same number again is no change here and keeps the counts.
  if (level != level_) {
    level_ = level;
    Reset();
  }
  Bind();
  engine::GameObject* bus = bus_.get();
  engine::Rigidbody* body = body_.get();
  if (!bus || !body) return;
  // crossings is public and may be filled after the last reset; WatchCrossings indexes both lists
  // together, so their sizes must agree.
  if (inside_.size() != crossings.size()) inside_.assign(crossings.size(), false);

  const auto* vehicle = bus->get_component<vehicle::VehicleController>();
  const bool held = any(body->constraints) || (vehicle && !vehicle->player_control);
  const glm::vec3 velocity = body->velocity();
  const float speed = glm::length(flat(velocity));
  // Must come before the return for a held bus: doors may open on the very step a bay takes hold,
  // and that opening still has to be judged.
  WatchDoors(held, speed);
  if (held || !Counting()) {
    // Parking stops the bus dead; that is the bay's doing, not the driver's.
    have_last_ = false;
    // Dropping the history keeps the jump in speed on being held or let go from counting as a
    // jolt.
    along_ = across_ = 0.0f;
    return;
  }
  free_speed_ = speed;
  WatchCrossings(*bus, velocity);
  WatchComfort(*bus, velocity);
}

void RideWatcher::WatchDoors(bool held, float speed) {
  const bool open = doors_ && doors_->get_bool("DoorOpen");
  if (open && !doors_open_ && Counting()) {
    // A held bus may already read as standing, so the last free speed is used: a bus parked at 3
    // m/s whose doors then open counts as rolling.
    const float rolling = held ? free_speed_ : speed;
    if (rolling > limits.stopped_speed) {
      ++faults_.doors_rolling;
      Minded("doors opened while rolling", rolling, "m/s");
    }
  }
  doors_open_ = open;
}

void RideWatcher::WatchCrossings(const engine::GameObject& bus, glm::vec3 velocity) {
  const glm::vec3 forward = flat_unit(bus.forward());
  const glm::vec3 centre = bus.position();
  const glm::vec3 front = centre + forward * half_length_;
  // The way the bus is going decides which light is its own.
  const glm::vec3 heading = glm::length(flat(velocity)) > 0.5f ? flat_unit(velocity) : forward;
  const bool along_z = std::fabs(heading.z) > std::fabs(heading.x);
  for (std::size_t i = 0; i < crossings.size(); ++i) {
    const Crossing& c = crossings[i];
    // `grace` shortens the square along the way the bus goes only.
    auto in = [&c, along_z](glm::vec3 p, float grace) {
      // With a half side of 6 and a grace of 3, a bus going along z is in within 3 of the centre
      // in z but within 6 in x. The centre's y holds the map's z.
      const float hx = c.half - (along_z ? 0.0f : grace);
      const float hz = c.half - (along_z ? grace : 0.0f);
      return std::fabs(p.x - c.centre.x) < hx && std::fabs(p.z - c.centre.y) < hz;
    };
    // A nose edged over the stop line is not in the crossing yet: the bus
    // is in once its front reaches the crossing road's lanes.
    const bool inside = in(front, c.stop_line_grace) || in(centre, 0.0f);
    // The light matters only on the step the bus enters; a change while it is inside is no fault.
    if (inside && !inside_[i] && c.lights) {
      const int set = c.lights->current();
      // Sets go in pairs, and even pairs free the z roads: 5 / 2 is 2, so z goes; 3 / 2 is 1, so x
      // goes.
      const bool z_go = (set / 2) % 2 == 0;
      if (along_z != z_go) {
        ++faults_.red_lights;
        Minded("a red light", static_cast<float>(set), "set");
      }
    }
    inside_[i] = inside;
  }
}

void RideWatcher::WatchComfort(const engine::GameObject& bus, glm::vec3 velocity) {
  const float dt = static_cast<float>(engine::runtime().fixed_delta_time());
  // One velocity gives no change to measure, so the first step after a gap only stores it.
  if (!have_last_) {
    last_velocity_ = velocity;
    have_last_ = true;
    return;
  }
  const glm::vec3 a = flat(velocity - last_velocity_) / dt;
  last_velocity_ = velocity;
  const glm::vec3 forward = flat_unit(bus.forward());
  // Forward turned a quarter about the vertical: forward +z gives right +x.
  const glm::vec3 right{forward.z, 0.0f, -forward.x};
  // The share of the new reading taken in this step. With smoothing of 1 s and a step of 0.02 s it
  // is about 0.02, so one jerky step hardly shows.
  const float k = dt / (limits.smoothing + dt);
  along_ += (glm::dot(a, forward) - along_) * k;
  across_ += (glm::dot(a, right) - across_) * k;

  // Speeding up or slowing down, whichever way the bus goes (the way it
  // went last while it stands, so a stop's braking fades out as braking).
  const float forward_speed = glm::dot(velocity, forward);
  if (std::fabs(forward_speed) > 0.3f) going_ = forward_speed > 0.0f ? 1.0f : -1.0f;
  // In reverse the sign flips: an along_ of 2.5 with going_ at -1 gives -2.5, which is braking of
  // 2.5.
  const float gain = along_ * going_;
  const float braking = std::max(0.0f, -gain);
  const float speeding = std::max(0.0f, gain);
  const float sideways = std::fabs(across_);
  peak_braking_ = std::max(peak_braking_, braking);
  peak_acceleration_ = std::max(peak_acceleration_, speeding);
  peak_lateral_ = std::max(peak_lateral_, sideways);
  if (Crossed(braking, limits.braking, limits.release, braking_over_)) {
    ++faults_.hard_stops;
    Minded("a hard stop", braking, "m/s2");
  }
  if (Crossed(speeding, limits.acceleration, limits.release, accelerating_over_)) {
    ++faults_.jerky_starts;
    Minded("a jerky start", speeding, "m/s2");
  }
  if (Crossed(sideways, limits.lateral, limits.release, cornering_over_)) {
    ++faults_.sharp_corners;
    Minded("a sharp corner", sideways, "m/s2");
  }
}

}  // namespace verdict
