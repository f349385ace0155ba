/*
 * Walks a figure straight at a goal object without pathfinding. Start finds the animator and
 * leaves the figure still; RunAnimaiton stores the goal and raises is_move, which Update needs
 * before it does anything. Each Update then turns the figure and steps it, and is_destination
 * decides whether it halts short of the goal or settles on it.
 */
#include "game/bus/passanger.hpp"

#include <glm/glm.hpp>

#include "engine/core/runtime.hpp"

namespace {

// Moves `from` toward `to` by at most `max_step`, landing on `to` when it is nearer.
glm::vec3 move_towards(const glm::vec3& from, const glm::vec3& to, float max_step) {
  const glm::vec3 delta = to - from;
  const float distance = glm::length(delta);
  // Also keeps the division below from dividing by zero. With a step of 0.02, a goal 0.01 away is
  // returned as is, while one 1.0 away moves the point 0.02 closer.
  if (distance <= max_step || distance == 0.0f) return to;
  return from + delta / distance * max_step;
}

}  // namespace

void Passanger::Start() {
  anim = game_object().get_component<engine::Animator>();
  if (anim) {
    anim->set_bool("Walk", false);
  } else {
    engine::warn_once("Passanger.anim:" + game_object().name(),
                      "walker " + game_object().name() + " has no animator");
  }
  is_move = false;
}

void Passanger::RunAnimaiton(engine::Ref<engine::GameObject> goal, bool is_m) {
  if (!goal) {
    engine::warn_once("Passanger.goal:" + game_object().name(),
                      "walker " + game_object().name() + " was sent toward no goal");
    return;
  }
  target = goal;
  source_stop_tag.clear();
  // The goal is brought to the walker's height so that the walk stays level.
  const glm::vec3 g = goal->position();
  // This moves the goal object itself, not a copy, so other users of that object see the new
  // height too.
  goal->set_position(glm::vec3(g.x, game_object().position().y, g.z));
  is_move = is_m;
  if (anim) anim->set_bool("Walk", true);
}

void Passanger::Update() {
  if (!is_move) return;
  engine::GameObject& self = game_object();
  // is_move stays set, so the walk resumes once a target is assigned again.
  if (!target) {
    engine::warn_once("Passanger.target:" + self.name(),
                      "walker " + self.name() + " lost its goal and stands still");
    return;
  }
  const glm::vec3 here = self.position();
  const glm::vec3 goal = target->position();
  const float d = glm::distance(here, goal);
  const glm::vec3 ground_goal(goal.x, here.y, goal.z);
  self.look_at(ground_goal);
  // Scaling by frame time keeps the pace independent of frame rate: at 60 frames per second a step
  // is 1.2 / 60 = 0.02 units.
  const float step = kSpeed * static_cast<float>(engine::delta_time());
  if (is_destination) {
    if (d > kArriveDistance) {
      self.set_position(move_towards(here, goal, step));
    } else if (allow_to_enter) {
      allow_to_enter = false;
      if (anim) anim->set_bool("Walk", false);
    }
  } else {
    self.set_position(move_towards(here, ground_goal, step));
  }
}
