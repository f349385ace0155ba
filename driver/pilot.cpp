#include "driver/pilot.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/physics/rigidbody.hpp"

namespace driver {

std::optional<content::RoadGraph::Place> Pilot::place_of(const Vehicle& v) const {
  return graph_->place_for(v.position, v.yaw);
}

std::optional<float> Pilot::distance_to(const Vehicle& v,
                                        const content::RoadGraph::Place& goal) const {
  auto from = place_of(v);
  if (!from) return std::nullopt;
  auto r = graph_->route(*from, goal, 0.0f);
  if (!r) return std::nullopt;
  return r->length;
}

bool Pilot::plan(const Vehicle& v, const content::RoadGraph::Place& goal) {
  points_.clear();
  corners_.clear();
  cumulative_.clear();
  auto from = place_of(v);
  if (!from) return false;
  // A goal just behind on the same lane is reached by going round; one a
  // few metres ahead is straight on.
  auto r = graph_->route(*from, goal);
  if (!r) return false;
  const auto& lanes = graph_->lanes();
  points_ = graph_->path(*r, v.position, goal);
  lines_.clear();
  const auto& last = lanes[static_cast<std::size_t>(goal.lane)];
  const glm::vec2 stop = points_.back();
  // Beyond the stop, so that the steering has something to look at.
  points_.push_back(stop + last.dir * 30.0f);
  cumulative_.assign(points_.size(), 0.0f);
  for (std::size_t i = 1; i < points_.size(); ++i)
    cumulative_[i] = cumulative_[i - 1] + glm::length(points_[i] - points_[i - 1]);
  goal_s_ = cumulative_[points_.size() - 2];
  // The stop line before each junction: the kerb-side end of the approach,
  // a metre short of the crossing road's edge. Segment i runs along lane i.
  const float back = graph_->half_width() + 1.0f;
  for (std::size_t i = 0; i + 1 < r->lanes.size(); ++i) {
    const auto& a = lanes[static_cast<std::size_t>(r->lanes[i])];
    const glm::vec2 line = a.start + a.dir * (a.length - back);
    const glm::vec2 p0 = points_[i], p1 = points_[i + 1];
    const float seg = glm::length(p1 - p0);
    if (seg < 0.01f) continue;
    const float along = glm::dot(line - p0, (p1 - p0) / seg);
    if (along < -1.0f) continue;  // the bus starts past it
    lines_.push_back({cumulative_[i] + std::clamp(along, 0.0f, seg), a.to, a.dir});
  }
  for (std::size_t i = 1; i + 1 < points_.size(); ++i) {
    const glm::vec2 in = points_[i] - points_[i - 1], out = points_[i + 1] - points_[i];
    if (glm::length(in) < 0.5f || glm::length(out) < 0.5f) continue;
    const float turn = std::fabs(content::wrap_degrees(content::yaw_of(out) - content::yaw_of(in)));
    if (turn > 8.0f) corners_.push_back({cumulative_[i], turn});
  }
  s_ = 0.0f;
  return true;
}

glm::vec2 Pilot::at(float s) const {
  if (points_.empty()) return {0, 0};
  if (s <= 0.0f) return points_.front();
  for (std::size_t i = 1; i < points_.size(); ++i)
    if (s <= cumulative_[i]) {
      const float seg = cumulative_[i] - cumulative_[i - 1];
      const float t = seg > 0.0f ? (s - cumulative_[i - 1]) / seg : 0.0f;
      return glm::mix(points_[i - 1], points_[i], t);
    }
  const glm::vec2 dir = glm::normalize(points_.back() - points_[points_.size() - 2]);
  return points_.back() + dir * (s - cumulative_.back());
}

bool Pilot::lost(const Vehicle& v) const {
  if (points_.empty()) return true;
  return glm::length(at(s_) - v.position) > 9.0f;
}

engine::DriveAxes Pilot::drive(const Vehicle& v, float obstacle, float cruise) {
  engine::DriveAxes out;
  if (points_.empty()) {
    out.handbrake = true;
    return out;
  }
  // Progress: the nearest point of the route a little ahead of the last.
  float best = s_, best_d = 1e9f;
  for (float s = std::max(0.0f, s_ - 2.0f); s <= s_ + 12.0f; s += 0.5f) {
    const float d = glm::length(at(s) - v.position);
    if (d < best_d) {
      best_d = d;
      best = s;
    }
  }
  s_ = best;

  // Steering: pure pursuit on a point ahead, farther at speed.
  const float speed = std::max(0.0f, v.speed);
  const float look = std::clamp(5.0f + speed * 0.7f, 6.0f, 14.0f);
  const glm::vec2 aim = at(s_ + look);
  const glm::vec2 fwd = content::dir_of(v.yaw);
  const glm::vec2 right{fwd.y, -fwd.x};
  // Steer about the rear axle, which is where the bus pivots.
  const glm::vec2 rear = v.position - fwd * (v.wheelbase * 0.5f);
  const glm::vec2 rel = aim - rear;
  const float x = glm::dot(rel, right), z = glm::dot(rel, fwd);
  const float dist2 = std::max(1.0f, x * x + z * z);
  const float curvature = 2.0f * x / dist2;
  const float angle = glm::degrees(std::atan(curvature * v.wheelbase));
  const float reach = std::clamp(speed / std::max(v.top_speed, 1.0f), 0.0f, 1.0f);
  const float max_angle = glm::mix(v.max_steer, 9.0f, reach);
  out.steer = std::clamp(angle / std::max(max_angle, 1.0f), -1.0f, 1.0f);

  // Speed: cruise, slow for corners, for the stop, and for what is ahead,
  // braking no harder than riders like (about 2 m/s²).
  constexpr float kDecel = 1.5f;
  float target = cruise;
  for (const Corner& c : corners_) {
    const float ahead = c.s - s_;
    if (ahead < -4.0f) continue;
    const float corner_speed = c.angle > 60.0f ? 5.0f : (c.angle > 30.0f ? 7.0f : 10.0f);
    target = std::min(
        target, std::sqrt(corner_speed * corner_speed + 2.0f * kDecel * std::max(0.0f, ahead)));
  }
  // Lights: halt with the front at the stop line when they hold our way.
  // The approach is planned a little gentler than the pedal can brake, so
  // the bus is at rest on the line rather than rolling over it; a bus that
  // did roll a little past it on red still halts before the crossing road,
  // unless it is too fast to (then it clears the junction).
  if (lights) {
    constexpr float kLightDecel = 1.1f, kOverrun = 2.0f;
    const float front = v.length * 0.5f;
    for (const StopLine& l : lines_) {
      const float gap = l.s - s_ - front;
      if (gap < -kOverrun || gap > 60.0f) continue;
      const Light light = lights(l.node, l.dir);
      const float stopping = v.speed * v.speed / (2.0f * 3.5f);
      const bool can_stop = stopping < gap + 1.0f;
      const bool halt = light == Light::Red ? gap >= 0.0f || stopping < gap + kOverrun
                                            : light == Light::Amber && can_stop;
      if (halt) {
        target = std::min(target, std::sqrt(2.0f * kLightDecel * std::max(0.0f, gap - 0.5f)));
        break;
      }
    }
  }
  // Stop a little short of the point: at a gentle pace the bay's cut would
  // otherwise find the bus still rolling toward it.
  const float left = remaining() - kStopShort;
  target = std::min(target, std::sqrt(2.0f * kDecel * std::max(0.0f, left - 0.5f)));
  target = std::min(target, std::max(0.0f, (obstacle - 3.0f) * 0.7f));
  // Straighten up before speeding: a bus far off its line slows down.
  if (best_d > 3.0f) target = std::min(target, 5.0f);

  if (target < 0.3f && v.speed < 0.6f) {
    out.handbrake = true;
    out.brake = 0.0f;  // a held brake at a standstill would back the bus up
    return out;
  }
  // Gentle on the pedals: a full pedal is 3 m/s² of throttle and 7 of brake
  // on these buses, far beyond what riders like. Only a bus much too fast
  // for what is ahead brakes harder.
  constexpr float kGentleThrottle = 0.55f, kGentleBrake = 0.22f;
  const float err = target - v.speed;
  if (err > 0.0f) {
    out.throttle = std::clamp(err * 0.45f + 0.15f, 0.0f, kGentleThrottle);
  } else if (err < -0.4f) {
    out.brake = std::clamp(-err * 0.35f, 0.0f, err < -3.0f ? 1.0f : kGentleBrake);
    if (v.speed < 0.8f) out.brake = 0.0f;
  }
  return out;
}

float free_distance_ahead(engine::PhysicsWorld& physics, const engine::GameObject& bus,
                          float bus_length, float look) {
  const glm::vec3 p = bus.position();
  const glm::vec3 f = bus.forward();
  const glm::vec3 r = bus.right();
  const glm::vec3 front = p + f * (bus_length * 0.5f);
  glm::vec3 lo(1e9f), hi(-1e9f);
  for (float a : {0.0f, look})
    for (float b : {-2.0f, 2.0f}) {
      const glm::vec3 q = front + f * a + r * b;
      lo = glm::min(lo, q);
      hi = glm::max(hi, q);
    }
  lo.y = p.y - 1.0f;
  hi.y = p.y + 4.0f;
  float free = 1e9f;
  physics.for_each_body_in_aabb(lo, hi, [&](const engine::BodyInfo& b) {
    if (!b.object || b.object == &bus || b.object->is_descendant_of(bus)) return;
    const glm::vec3 c = (b.aabb_min + b.aabb_max) * 0.5f;
    const glm::vec3 d = c - front;
    const float ahead = glm::dot(d, f);
    const float side = glm::dot(d, r);
    const float half_width =
        std::max(b.aabb_max.x - b.aabb_min.x, b.aabb_max.z - b.aabb_min.z) * 0.5f;
    if (ahead > -1.0f && ahead < look && std::fabs(side) < 1.6f + half_width) {
      free = std::min(free, std::max(0.0f, ahead - half_width));
      if (std::getenv("KERBSIDE_AUTOPLAY_TRACE"))
        std::fprintf(stderr, "  ahead: %s [%s] at (%.1f,%.1f) ahead %.1f side %.1f\n",
                     b.object->name().c_str(), b.object->tag().c_str(), c.x, c.z, ahead, side);
    }
  });
  return free;
}

}  // namespace driver
