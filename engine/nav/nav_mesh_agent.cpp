#include "engine/nav/nav_mesh_agent.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/game_object.hpp"
#include "engine/core/scene.hpp"
#include "engine/nav/nav_mesh.hpp"

namespace engine {

namespace {
// Game code moving the object farther than this in one step is a warp, not
// the parent (a bus) carrying it along.
constexpr float kWarpDistance = 2.0f;
constexpr float kPi = 3.14159265358979f;
}  // namespace

bool NavMeshAgent::set_destination(const glm::vec3& target) {
  if (!is_active_and_enabled() || !world_) return false;
  // The same goal asked for again (every frame, by a walker) is no new plan.
  if ((pending_ || has_path_) && glm::length(target - requested_) < 0.05f) return true;
  requested_ = target;
  pending_ = true;
  return true;
}

float NavMeshAgent::remaining_distance() const {
  if (pending_) return std::numeric_limits<float>::infinity();
  if (!has_path_) return 0.0f;
  // Halted, the agent is where it stops: the float error of its last stride
  // must not leave it a hair beyond the stopping distance for ever.
  const float along = path_left();
  return (halted_ ? std::min(along, stopping_distance) : along) + gap_;
}

float NavMeshAgent::path_left() const {
  float d = 0.0f;
  glm::vec3 at = position_;
  for (std::size_t i = next_corner_; i < corners_.size(); ++i) {
    d += glm::length(corners_[i] - at);
    at = corners_[i];
  }
  return d;
}

void NavMeshAgent::reset_path() {
  pending_ = false;
  has_path_ = false;
  complete_ = false;
  halted_ = false;
  corners_.clear();
  next_corner_ = 0;
  velocity_ = glm::vec3(0.0f);
  gap_ = 0.0f;
}

bool NavMeshAgent::place(NavMeshWorld& world, const glm::vec3& at) {
  placed_ = true;
  written_ = game_object().position();
  const auto p = world.nearest_point(at, 4.0f);
  on_mesh_ = p.has_value();
  if (on_mesh_) position_ = *p;
  return on_mesh_;
}

bool NavMeshAgent::warp(const glm::vec3& position) {
  if (!world_) return false;
  reset_path();
  if (!place(*world_, position)) return false;
  game_object().set_position(position_ + glm::vec3(0, base_offset, 0));
  written_ = game_object().position();
  return true;
}

void NavMeshAgent::plan(NavMeshWorld& world) {
  pending_ = false;
  has_path_ = false;
  halted_ = false;
  corners_.clear();
  next_corner_ = 0;
  gap_ = 0.0f;
  if (!on_mesh_) return;
  const auto path = world.find_path(position_, requested_);
  if (!path || path->corners.empty()) return;
  corners_ = path->corners;
  complete_ = path->complete;
  goal_ = path->goal;
  gap_ = complete_ ? 0.0f : glm::length(goal_ - corners_.back());
  position_ = corners_.front();
  next_corner_ = corners_.size() > 1 ? 1 : 0;
  has_path_ = true;
}

void NavMeshAgent::step(NavMeshWorld& world, float dt) {
  GameObject& o = game_object();
  if (placed_ && glm::length(o.position() - written_) > kWarpDistance) {
    // Moved by game code: start again from where it now is.
    placed_ = false;
    if (has_path_) pending_ = true;
    has_path_ = false;
  }
  if (!pending_ && !has_path_) {
    velocity_ = glm::vec3(0.0f);
    return;  // idle agents cost nothing and bake nothing
  }
  if (!placed_) place(world, o.position() - glm::vec3(0, base_offset, 0));
  if (pending_) plan(world);
  if (!has_path_ || dt <= 0.0f) {
    velocity_ = glm::vec3(0.0f);
    return;
  }

  // Walk along the corners, stopping short by the stopping distance. A stride
  // that reaches the stopping point halts the agent until the next plan.
  const float stride = speed * dt;
  const float allowed = halted_ ? 0.0f : std::max(0.0f, path_left() - stopping_distance);
  float budget = std::min(stride, allowed);
  if (allowed <= stride) halted_ = true;
  const glm::vec3 before = position_;
  while (budget > 0.0f && next_corner_ < corners_.size()) {
    const glm::vec3 d = corners_[next_corner_] - position_;
    const float len = glm::length(d);
    if (len <= budget) {
      position_ = corners_[next_corner_++];
      budget -= len;
    } else {
      position_ += d * (budget / len);
      budget = 0.0f;
    }
  }
  velocity_ = (position_ - before) / dt;
  if (complete_ && next_corner_ >= corners_.size()) {
    // The end of a complete path: nothing left to follow.
    has_path_ = false;
    corners_.clear();
    next_corner_ = 0;
  }

  o.set_position(position_ + glm::vec3(0, base_offset, 0));
  const glm::vec3 flat(velocity_.x, 0.0f, velocity_.z);
  if (update_rotation && glm::dot(flat, flat) > 1e-6f) {
    const glm::vec3 f = o.forward();
    const float have = std::atan2(f.x, f.z);
    const float want = std::atan2(flat.x, flat.z);
    float turn = want - have;
    while (turn > kPi) turn -= 2 * kPi;
    while (turn < -kPi) turn += 2 * kPi;
    const float most = angular_speed * kPi / 180.0f * dt;
    turn = std::max(-most, std::min(most, turn));
    o.set_rotation(glm::angleAxis(have + turn, glm::vec3(0, 1, 0)));
  }
  written_ = o.position();
}

void NavMeshAgent::OnEnable() {
  world_ = &scene().service<NavMeshWorld>();
  world_->add_agent(*this);
  placed_ = false;
}

void NavMeshAgent::OnDisable() {
  if (world_) world_->remove_agent(*this);
  reset_path();
  placed_ = false;
}

void NavMeshAgent::OnDestroy() {
  if (world_) world_->remove_agent(*this);
  world_ = nullptr;
}

}  // namespace engine
