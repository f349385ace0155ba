/*
 * Each physics step decides whether the bus still has grounds to ask the traffic for room, and
 * writes the answer into the spawner's pull_out. FixedUpdate weighs indicator, speed and place; if
 * one of them fails it calls Release, as OnDisable does. asking_ links the two: Release touches
 * the traffic only after a request was made.
 */
#include "game/scenery/pull_out_yield.hpp"

#include <cmath>

#include "engine/core/game_object.hpp"
#include "engine/core/scene.hpp"
#include "engine/physics/physics.hpp"

bool PullOutYield::AtStop() const {
  const BusController* ctl = bus.get();
  const engine::GameObject* stop = ctl ? ctl->parking_stop() : nullptr;
  if (!stop) return false;
  const auto* zone = stop->get_component<engine::BoxCollider>();
  if (!zone) return false;
  // The bus's place in the stop's own frame, against its volume.
  const glm::vec3 local =
      glm::inverse(stop->rotation()) * (game_object().position() - stop->position()) - zone->center;
  // The margin widens x and z only, and height is not compared. A zone 20 long accepts the bus up
  // to 10 + 8 = 18 from its centre.
  const glm::vec3 half = 0.5f * zone->size + glm::vec3(kLeavingMargin, 0.0f, kLeavingMargin);
  return std::abs(local.x) <= half.x && std::abs(local.z) <= half.z;
}

void PullOutYield::FixedUpdate() {
  // looked_ allows a single scene search, whether or not it finds a spawner.
  if (!spawner && !looked_) {
    looked_ = true;
    spawner = scene().find_component<traffic::TrafficSpawner>(true);
  }
  const BusSignals* s = signals.get();
  const auto* rb = game_object().get_component<engine::Rigidbody>();
  const float speed = rb ? rb->speed() : 0.0f;
  const int side = !s                                             ? 0
                   : s->indicator == BusSignals::Indicator::Left  ? -1
                   : s->indicator == BusSignals::Indicator::Right ? 1
                                                                  : 0;
  if (side == 0 || speed > kMaxSpeed || !AtStop()) {
    Release();
    return;
  }
  asking_ = true;
  if (traffic::TrafficSpawner* t = spawner.get()) {
    t->pull_out.vehicle = game_object().ref();
    t->pull_out.side = side;
    t->pull_out.length = length;
    t->pull_out.width = width;
  }
}

void PullOutYield::OnDisable() {
  Release();
}

void PullOutYield::Release() {
  if (!asking_) return;
  asking_ = false;
  // Leaves pull_out alone if another vehicle has since put its own request there.
  if (traffic::TrafficSpawner* t = spawner.get(); t && t->pull_out.vehicle.get() == &game_object())
    t->pull_out.side = 0;
}
