/*
 * Moves a walker off the road when a horn sounds, then lets it carry on. HornFrom picks a
 * direction across the lane and takes over from Passanger by clearing is_move; Update walks it
 * clear of the lane, holds it there until the horn has been quiet for kQuietWait, and Resume hands
 * control back. Each horn call renews last_horn_ in any state, so a long blast prolongs the wait
 * without starting a second step back.
 */
#include "game/bus/walker_step_back.hpp"

#include <cmath>

#include "engine/anim/animator.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/runtime.hpp"
#include "engine/core/scene.hpp"
#include "game/bus/passanger.hpp"
#include "packages/traffic/traffic_spawner.hpp"

namespace {

glm::vec3 flat(glm::vec3 v) {
  v.y = 0.0f;
  const float l = glm::length(v);
  // A vector with almost no horizontal part gives zero instead of a division by nearly nothing.
  return l > 1e-5f ? v / l : glm::vec3(0.0f);
}

}  // namespace

const traffic::RoadGraph* WalkerStepBack::Roads() {
  if (!roads && !looked_for_roads_) {
    // Set before the search, so a scene without a spawner is searched only once.
    looked_for_roads_ = true;
    if (auto* spawner = scene().find_component<traffic::TrafficSpawner>(true))
      roads = spawner->roads;
  }
  return roads.get();
}

bool WalkerStepBack::on_road() const {
  if (!roads) return false;
  const auto near = roads->nearest(game_object().position());
  if (!near) return false;
  const float half = 0.5f * roads->lanes[static_cast<std::size_t>(near->lane)].width;
  glm::vec3 d = game_object().position() - near->position;
  d.y = 0.0f;
  return glm::length(d) < half;
}

void WalkerStepBack::HornFrom(const glm::vec3& bus_position, const glm::vec3& bus_forward) {
  last_horn_ = engine::Runtime::current().time();
  if (state_ != State::Walking) return;
  const traffic::RoadGraph* g = Roads();
  // Roads() must come first: on_road() reads the roads field directly and answers false until it
  // is filled.
  if (!g || !on_road()) return;
  engine::GameObject& self = game_object();
  const glm::vec3 here = self.position();
  const auto near = g->nearest(here);
  // Across the lane it stands in, back the way it came; a walker going
  // along the road (or standing) gets out of the bus's path instead.
  const glm::vec3 along = flat(g->direction(near->lane));
  // For a lane along +z this is +x. A walker facing -x then scores came_from = 1 and backs off
  // towards +x.
  const glm::vec3 across(along.z, 0.0f, -along.x);
  const float came_from = glm::dot(-flat(self.forward()), across);
  float sign = came_from;
  if (std::abs(came_from) < 0.3f) {
    const glm::vec3 fwd = flat(bus_forward);
    const glm::vec3 bus_side(fwd.z, 0.0f, -fwd.x);
    sign = glm::dot(here - bus_position, bus_side) * glm::dot(bus_side, across);
  }
  away_ = across * (sign < 0.0f ? -1.0f : 1.0f);
  stepped_ = 0.0f;
  if (auto* walker = self.get_component<Passanger>()) {
    was_moving_ = walker->is_move;
    walker->is_move = false;
  }
  if (auto* anim = self.get_component<engine::Animator>()) anim->set_bool("Walk", true);
  state_ = State::SteppingBack;
}

void WalkerStepBack::Update() {
  if (state_ == State::Walking) return;
  engine::GameObject& self = game_object();
  if (state_ == State::SteppingBack) {
    const float step = kPace * static_cast<float>(engine::delta_time());
    const glm::vec3 p = self.position() + away_ * step;
    self.set_position(p);
    self.look_at(p + away_);
    stepped_ += step;
    // The distance limit ends the step even where no lane edge is found.
    bool clear = stepped_ >= kMaxStep;
    if (!clear && roads) {
      const auto near = roads->nearest(p);
      glm::vec3 d = p - (near ? near->position : p);
      d.y = 0.0f;
      // Measured against whichever lane is nearest now, so a walker that backs into a neighbouring
      // lane keeps going until it is past that one too.
      clear = !near ||
              glm::length(d) >=
                  0.5f * roads->lanes[static_cast<std::size_t>(near->lane)].width + kKerbMargin;
    }
    if (clear) {
      state_ = State::Waiting;
      self.look_at(p - away_);  // watching the bus go by
      if (auto* anim = self.get_component<engine::Animator>()) anim->set_bool("Walk", false);
    }
    return;
  }
  if (engine::Runtime::current().time() - last_horn_ >= kQuietWait) Resume();
}

void WalkerStepBack::Resume() {
  state_ = State::Walking;
  if (auto* walker = game_object().get_component<Passanger>()) {
    walker->is_move = was_moving_;
    // A walker that was standing keeps the Walk flag off, as Update left it.
    if (was_moving_) {
      if (auto* anim = game_object().get_component<engine::Animator>())
        anim->set_bool("Walk", true);
    }
  }
}
