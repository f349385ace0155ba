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
    const float signed_turn = content::wrap_degrees(content::yaw_of(out) - content::yaw_of(in));
    const float turn = std::fabs(signed_turn);
    if (turn > 8.0f) corners_.push_back({cumulative_[i], turn, signed_turn < 0.0f});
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

namespace {

// Braking the speed plan is laid out for (m/s²): under what riders mind, so
// that a late limit can still be met without a jolt.
constexpr float kPlanDecel = 1.3f;
// Pedal braking held to this (riders mind 2 m/s²), the brake a full pedal
// gives, and what the bus slows by itself off the throttle.
constexpr float kComfortBrake = 1.6f;
constexpr float kFullBrake = 7.0f;
constexpr float kCoastDecel = 0.3f;
// Needing more than this, the bus brakes as hard as it must.
constexpr float kEmergency = 2.6f;
// The hardest stop worth making for a light rather than running it.
constexpr float kHardStop = 3.5f;
constexpr float kGentleThrottle = 0.55f;
// Metres kept to anything standing ahead.
constexpr float kStandOff = 4.5f;

// Seconds to cover `d` metres from `v` m/s, gathering speed gently up to `top`.
float seconds_to_cover(float d, float v, float top) {
  constexpr float kAccel = 1.2f;
  if (d <= 0.0f) return 0.0f;
  v = std::max(0.0f, v);
  if (v >= top) return d / std::max(top, 0.1f);
  const float to_top = (top * top - v * v) / (2.0f * kAccel);
  if (d <= to_top) return (std::sqrt(v * v + 2.0f * kAccel * d) - v) / kAccel;
  return (top - v) / kAccel + (d - to_top) / top;
}

}  // namespace

engine::DriveAxes Pilot::drive(const Vehicle& v, float obstacle, float cruise) {
  return drive(v, Obstacle{obstacle, 0.0f}, cruise);
}

engine::DriveAxes Pilot::drive(const Vehicle& v, Obstacle obstacle, float cruise) {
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

  // Speed: every limit ahead is a speed the bus may have at a distance (a
  // corner, the stopping point, a light to halt at, whatever is in the lane),
  // and the target now is the highest speed from which all of them can be
  // met braking gently. What the bus needs to brake right now to meet the
  // tightest of them decides the pedal, so the slowing starts early and
  // evenly instead of late and hard.
  float target = cruise;
  float need = 0.0f;  // m/s² of braking the limits ask for now
  limited_by_ = "cruise";
  auto limit = [&](float distance, float speed_there, const char* what) {
    const float d = std::max(0.0f, distance);
    const float here = std::sqrt(speed_there * speed_there + 2.0f * kPlanDecel * d);
    if (here < target) limited_by_ = what;
    target = std::min(target, here);
    if (speed > speed_there)
      need =
          std::max(need, (speed * speed - speed_there * speed_there) / (2.0f * std::max(d, 0.5f)));
  };

  for (const Corner& c : corners_) {
    const float ahead = c.s - s_;
    if (ahead < -4.0f) continue;
    limit(ahead, c.angle > 60.0f ? 5.0f : (c.angle > 30.0f ? 7.0f : 10.0f), "corner");
  }
  // Lights: halt with the front at the stop line when they hold our way, or
  // will by the time the bus would be into the crossing; go on through an
  // amber (or a green about to end) that the bus cannot stop for without
  // throwing its riders about. A bus that rolled a little past the line on
  // red still halts before the crossing road, unless it is too fast to.
  held_by_light_ = false;
  if (lights) {
    constexpr float kOverrun = 2.0f, kIntoCrossing = 4.5f;
    const float front = v.length * 0.5f;
    for (const StopLine& l : lines_) {
      const float gap = l.s - s_ - front;
      if (gap < -kOverrun || gap > 90.0f) continue;
      const Light light = lights(l.node, l.dir);
      if (light == Light::None) continue;
      const float stop_need = speed * speed / (2.0f * std::max(gap - 0.5f, 0.1f));
      bool halt = false;
      if (light == Light::Red) {
        halt = gap >= 0.0f || speed * speed / (2.0f * 3.5f) < gap + kOverrun;
        // Red now, but green again by the time the bus is there: roll up to
        // it at the pace it has rather than stop and start again.
        const float green = red_in ? red_in(l.node, {l.dir.y, -l.dir.x}) : -1.0f;
        if (halt && green >= 0.0f && gap > 1.0f &&
            (gap - 0.5f) / std::max(speed, 0.1f) > green + 0.7f) {
          halt = false;
          // No sooner than the green, though.
          const float pace = std::max((gap - 0.5f) / (green + 0.7f), 3.0f);
          if (pace < target) limited_by_ = "red ending";
          target = std::min(target, pace);
        }
      } else {
        float red = red_in && !hurry ? red_in(l.node, l.dir) : -1.0f;
        if (light == Light::Amber && red < 0.0f) red = 0.0f;
        if (red >= 0.0f) {
          const float t = seconds_to_cover(gap + kIntoCrossing, speed, cruise);
          const bool clears = t + 0.5f < red;
          // A hard stop costs the riders less than a red light run; a bus
          // running late takes an amber it cannot stop for gently.
          halt = !clears && stop_need < (hurry ? kComfortBrake + 0.4f : kHardStop);
        }
      }
      if (halt) {
        limit(gap - 0.5f, 0.0f, "light");
        held_by_light_ = gap < 40.0f;
        break;
      }
    }
  }
  // Stop a little short of the point: at a gentle pace the bay's cut would
  // otherwise find the bus still rolling toward it.
  limit(remaining() - kStopShort - 0.5f, 0.0f, "stop");
  // What is ahead: keep a gap that grows with the speed of what is followed,
  // and never come closer than a few metres to anything standing.
  {
    const float lead = std::max(0.0f, obstacle.speed);
    const float keep = kStandOff + 1.0f * lead;
    limit(obstacle.distance - keep, std::min(lead, cruise), "ahead");
    if (obstacle.distance < kStandOff - 1.0f) target = 0.0f;
  }
  // Straighten up before speeding: a bus far off its line slows down.
  if (best_d > 3.0f && target > 5.0f) {
    target = 5.0f;
    limited_by_ = "off line";
  }

  // The last metres into a stop end on the handbrake rather than rolling
  // on at a walk: the bay takes the bus a few seconds after it rolls in,
  // and the doors must find it at rest (the pedal cannot hold it below a
  // walk: it would back the bus up).
  const bool pulling_in = remaining() - kStopShort < 2.5f && v.speed < 1.3f && target < 2.0f;
  if ((target < 0.3f && v.speed < 0.6f) || pulling_in) {
    out.handbrake = true;
    out.brake = 0.0f;  // a held brake at a standstill would back the bus up
    return out;
  }
  // Gentle on the pedals: a full pedal is 3 m/s² of throttle and 7 of brake
  // on these buses, far beyond what riders like. The brake gives what the
  // limits ahead need, held to what riders put up with unless only a harder
  // stop keeps the bus off something.
  const float err = target - v.speed;
  // Braking starts as soon as anything ahead asks for a little of it: a
  // long, gentle slowing (which also brings the bus into a bay at rest).
  if ((err < 0.3f && need > 0.2f) || err < -0.4f) {
    const float want = std::max(need, -err * 0.8f);
    const float decel = want > kEmergency ? want * 1.2f : std::min(want, kComfortBrake);
    out.brake = std::clamp(decel / kFullBrake, 0.0f, 1.0f);
    if (v.speed < 0.8f) out.brake = 0.0f;
  } else if (err < 1.0f && need > kCoastDecel) {
    // Off the throttle just short of the plan: the bus slows by itself.
  } else if (err > 0.0f) {
    out.throttle = std::clamp(err * 0.45f + 0.15f, 0.0f, kGentleThrottle);
  }
  return out;
}

std::optional<float> Pilot::on_route_ahead(const Vehicle& v, glm::vec2 centre, float half_width,
                                           float look) const {
  if (points_.empty()) return std::nullopt;
  const float front = s_ + v.length * 0.5f;
  const float reach = half_width + v.width * 0.5f + 0.1f;
  float best = 1e9f, best_s = 0.0f;
  for (float s = front - 1.0f; s <= front + look; s += 1.0f) {
    const float d = glm::length(at(s) - centre);
    if (d < best) {
      best = d;
      best_s = s;
    }
  }
  if (best > reach) return std::nullopt;
  return best_s - front;
}

std::optional<float> Pilot::left_turn_within(float within) const {
  for (const Corner& c : corners_) {
    const float ahead = c.s - s_;
    if (ahead < -2.0f || c.angle < 30.0f) continue;
    if (ahead > within) break;
    if (c.left) return std::max(0.0f, ahead);
  }
  return std::nullopt;
}

glm::vec2 Pilot::direction_ahead(const Vehicle& v, float ahead) const {
  const float s = s_ + v.length * 0.5f + ahead;
  const glm::vec2 d = at(s + 1.0f) - at(s - 1.0f);
  const float n = glm::length(d);
  return n > 1e-3f ? d / n : content::dir_of(v.yaw);
}

namespace {

// Half a body's extent along a flat unit direction, from its bounds.
float half_extent(const engine::BodyInfo& b, glm::vec3 dir) {
  const glm::vec3 e = b.aabb_max - b.aabb_min;
  return 0.5f * (std::fabs(dir.x) * e.x + std::fabs(dir.z) * e.z);
}

}  // namespace

Pilot::Obstacle obstacle_ahead(engine::PhysicsWorld& physics, const engine::GameObject& bus,
                               const Pilot& pilot, const Pilot::Vehicle& v, float look) {
  const glm::vec3 p = bus.position();
  const glm::vec3 f = bus.forward();
  const glm::vec3 r = bus.right();
  const glm::vec3 front = p + f * (v.length * 0.5f);
  // Straight ahead the corridor is short: beyond a few metres the route
  // (which bends) says where the bus will be.
  constexpr float kNear = 5.0f;
  const glm::vec3 lo(p.x - look - v.length, p.y - 1.0f, p.z - look - v.length);
  const glm::vec3 hi(p.x + look + v.length, p.y + 4.0f, p.z + look + v.length);
  Pilot::Obstacle o;
  const bool trace = std::getenv("KERBSIDE_AUTOPLAY_TRACE") != nullptr;
  physics.for_each_body_in_aabb(lo, hi, [&](const engine::BodyInfo& b) {
    if (!b.object || b.object == &bus || b.object->is_descendant_of(bus)) return;
    const glm::vec3 c = (b.aabb_min + b.aabb_max) * 0.5f;
    const glm::vec3 d = c - front;
    const float ahead = glm::dot(d, f);
    const float side = glm::dot(d, r);
    std::optional<float> gap;
    // An oncoming car in the next lane can be straight ahead in a turn.
    const bool oncoming = glm::dot(b.velocity, f) < -2.0f;
    if (!oncoming && ahead > -1.0f && ahead < kNear &&
        std::fabs(side) < half_extent(b, r) + v.width * 0.5f + 0.4f)
      gap = std::max(0.0f, ahead - half_extent(b, f));
    // Across the route a body is as wide as its narrow side (a car along the
    // next lane stays out); along it, as long as it lies that way.
    const float narrow = std::min(half_extent(b, {1, 0, 0}), half_extent(b, {0, 0, 1}));
    if (auto on = pilot.on_route_ahead(v, {c.x, c.z}, narrow, look)) {
      const glm::vec2 w = pilot.direction_ahead(v, *on);
      const float near_side = std::max(0.0f, *on - half_extent(b, {w.x, 0.0f, w.y}));
      gap = gap ? std::min(*gap, near_side) : near_side;
    }
    // Something about to cut across the bus's way (a car turning out of
    // the next lane, a walker stepping off the kerb): where the two will be
    // over the next two seconds, the bus keeping its speed.
    if (!gap && glm::length(glm::vec2(d.x, d.z)) < 30.0f) {
      const float bus_half = v.length * 0.5f, bus_side = v.width * 0.5f;
      const float reach_along = bus_half + half_extent(b, f) + 1.0f;
      const float reach_side = bus_side + half_extent(b, r) + 0.3f;
      const glm::vec3 rel = c - p;
      const float a0 = glm::dot(rel, f), s0 = glm::dot(rel, r);
      const float va = glm::dot(b.velocity, f) - std::max(0.0f, v.speed);
      const float vs = glm::dot(b.velocity, r);
      // Only what moves across counts (what stands, the route sees), and
      // only where it would meet the front of the bus: one that swings
      // into its flank from behind, braking would not help.
      const bool crossing = std::fabs(vs) > 0.4f && vs * s0 < 0.0f;
      const bool now_clear = std::fabs(s0) > reach_side || std::fabs(a0) > reach_along;
      for (float t = 0.25f; crossing && now_clear && t <= 2.0f; t += 0.25f) {
        const float a = a0 + va * t, sd = s0 + vs * t;
        if (std::fabs(sd) < reach_side && a > bus_half - 3.0f && a < reach_along) {
          gap = std::max(0.0f, a0 - bus_half - half_extent(b, f));
          break;
        }
      }
      if (gap && trace)
        std::fprintf(stderr, "  cutting in: %s at (%.1f,%.1f) gap %.1f\n", b.object->name().c_str(),
                     c.x, c.z, *gap);
      if (gap && *gap < o.distance) {
        o.distance = *gap;
        o.speed = 0.0f;
      }
      return;
    }
    if (!gap || *gap >= o.distance) return;
    o.distance = *gap;
    const glm::vec2 way = pilot.direction_ahead(v, *gap);
    o.speed = glm::dot(glm::vec2(b.velocity.x, b.velocity.z), way);
    if (trace)
      std::fprintf(stderr, "  ahead: %s [%s] at (%.1f,%.1f) gap %.1f moving %.1f\n",
                   b.object->name().c_str(), b.object->tag().c_str(), c.x, c.z, *gap, o.speed);
  });
  return o;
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
    // A car alongside in the next lane is not in the way: its width across
    // the bus counts, not its length.
    const float half_across = half_extent(b, r);
    if (ahead > -1.0f && ahead < look && std::fabs(side) < 1.6f + half_across) {
      free = std::min(free, std::max(0.0f, ahead - half_extent(b, f)));
      if (std::getenv("KERBSIDE_AUTOPLAY_TRACE"))
        std::fprintf(stderr, "  ahead: %s [%s] at (%.1f,%.1f) ahead %.1f side %.1f\n",
                     b.object->name().c_str(), b.object->tag().c_str(), c.x, c.z, ahead, side);
    }
  });
  return free;
}

}  // namespace driver
