#include "packages/vehicle/driving_camera.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/runtime.hpp"
#include "engine/core/scene.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/physics.hpp"
#include "engine/physics/shape_cast.hpp"

namespace vehicle {

namespace {
constexpr float kPi = 3.14159265358979f;

float wrap(float a) {
  while (a > kPi) a -= 2 * kPi;
  while (a < -kPi) a += 2 * kPi;
  return a;
}

// What blocks the view: anything solid, and the sight layer's markers.
engine::CastFilter sight_filter(const engine::GameObject& target) {
  engine::CastFilter f;
  f.hit_triggers = true;
  f.ignore = &target;
  f.accept = [](const engine::CastCandidate& c) {
    if (c.kind == engine::BodyKind::Trigger) return c.layer == kSightLayer;
    return c.solid;
  };
  return f;
}

// Free length of the sweep from `pivot` toward `spot` for a sphere of `radius`.
float free_length(engine::PhysicsWorld& world, const engine::CastFilter& filter,
                  const glm::vec3& pivot, const glm::vec3& spot, float radius) {
  const float len = glm::length(spot - pivot);
  const auto hit = engine::cast_sphere(world, pivot, spot, radius, filter);
  return hit ? hit->distance : len;
}
// The target's own solid box in its frame (the union of its box colliders),
// or nothing.
bool body_box(const engine::GameObject& target, glm::vec3& lo, glm::vec3& hi) {
  bool any = false;
  for (const engine::BoxCollider* b : target.get_components<engine::BoxCollider>()) {
    if (b->is_trigger) continue;
    const glm::vec3 a = b->center - b->size * 0.5f, z = b->center + b->size * 0.5f;
    lo = any ? glm::min(lo, a) : a;
    hi = any ? glm::max(hi, z) : z;
    any = true;
  }
  return any;
}
}  // namespace

// Pulled in close (something right behind the bus) or overtaken by the bus
// backing up, the camera would sit inside the body and see nothing but the
// panel in front of the lens: it rises over the roof instead, more the
// nearer it stands to the body's footprint.
glm::vec3 DrivingCamera::clear_of_body(const engine::GameObject& t, const glm::vec3& place) const {
  glm::vec3 lo, hi;
  if (!body_box(t, lo, hi)) return place;
  const glm::vec3 local = glm::inverse(t.rotation()) * (place - t.position());
  const float outside = std::max({lo.x - local.x, local.x - hi.x, lo.z - local.z, local.z - hi.z});
  constexpr float kRamp = 2.0f;  // metres out from the footprint where the rise starts
  const float share = std::clamp((kRamp - outside) / kRamp, 0.0f, 1.0f);
  const float roof = hi.y + clearance + 1.2f;
  if (share <= 0.0f || local.y >= roof) return place;
  glm::vec3 lifted = local;
  lifted.y = std::max(local.y, local.y + (roof - local.y) * share);
  return t.position() + t.rotation() * lifted;
}

void DrivingCamera::LateUpdate() {
  engine::GameObject* t = target.get();
  if (!t) return;
  engine::GameObject& cam = game_object();
  const glm::vec3 f = t->forward();
  const float target_yaw = (f.x * f.x + f.z * f.z) > 1e-8f ? std::atan2(f.x, f.z) : yaw_;
  const float dt = float(engine::delta_time());
  const bool jump = snap_ || t != last_target_;
  if (jump) {
    yaw_ = target_yaw;
  } else {
    // Frame-rate independent easing toward the target's heading.
    yaw_ = wrap(yaw_ + wrap(target_yaw - yaw_) * (1.0f - std::exp(-turn_rate * dt)));
  }
  const glm::vec3 heading(std::sin(yaw_), 0.0f, std::cos(yaw_));
  const glm::vec3 base = t->position();
  const glm::vec3 spot = base - heading * distance + glm::vec3(0, height, 0);
  const glm::vec3 aim = base + heading * look_ahead + glm::vec3(0, look_height, 0);
  const glm::vec3 pivot = base + glm::vec3(0, look_height, 0);
  if (jump) {
    follow_ = spot;
    pull_ = 0.0f;
  } else {
    if (resume_) {
      // Back from wherever game code put it (a stop's viewpoint): ease on from there.
      follow_ = cam.position();
      pull_ = 0.0f;
    }
    follow_ += (spot - follow_) * (1.0f - std::exp(-follow_rate * dt));
    // Backing up, the bus would run into its own lagging follow spot: the
    // camera backs off with it and keeps its distance.
    if (glm::dot(base - last_base_, heading) < 0.0f) {
      glm::vec3 off = follow_ - base;
      off.y = 0.0f;
      const float d = glm::length(off);
      if (d > 1e-3f && d < distance) follow_ += off * ((distance - d) / d);
    }
  }
  last_base_ = base;

  glm::vec3 place = follow_;
  engine::PhysicsWorld* world =
      keep_line_clear ? scene().find_service<engine::PhysicsWorld>() : nullptr;
  const float full = glm::length(follow_ - pivot);
  if (world && full > 1e-3f) {
    const engine::CastFilter filter = sight_filter(*t);
    const glm::vec3 dir = (follow_ - pivot) / full;
    // The narrow sweep: never beyond it. Wider ones see things coming and
    // ask for part of the pull, more the nearer the line they are, so the
    // camera is mostly there by the time the narrow one is met.
    const float hard = free_length(*world, filter, pivot, follow_, clearance);
    float want = full - hard;
    // Within the inner ring the whole pull, so that the camera is in front by
    // the time a thing crossing the line at town speed reaches it.
    struct Ring {
      float reach, share;  // reach 0..1 from the inner ring to `anticipation`
    };
    constexpr Ring kRings[] = {{0.0f, 1.0f}, {0.5f, 0.55f}, {1.0f, 0.2f}};
    const float inner = clearance + 1.0f;
    for (const Ring& ring : kRings) {
      const float r = inner + std::max(0.0f, anticipation - inner) * ring.reach;
      want = std::max(want, ring.share * (full - free_length(*world, filter, pivot, follow_, r)));
    }
    const float most = std::max(0.0f, full - min_distance);
    want = std::min(most, want);
    if (jump) {
      pull_ = want;
    } else {
      const float rate = want > pull_ ? pull_in_rate : ease_out_rate;
      pull_ += (want - pull_) * (1.0f - std::exp(-rate * dt));
    }
    pull_ = std::clamp(pull_, std::min(most, full - hard), most);
    place = pivot + dir * (full - pull_);
  } else {
    pull_ = 0.0f;
  }
  // The rise over the roof eases in quickly and out slowly, so a post or a
  // kerb that pulls the camera in for a moment does not jerk it up and down.
  const float rise = clear_of_body(*t, place).y - place.y;
  const float rise_rate = rise > lift_ ? 10.0f : 1.5f;
  lift_ = jump ? rise : lift_ + (rise - lift_) * (1.0f - std::exp(-rise_rate * dt));
  place.y += lift_;
  cam.set_position(place);
  cam.look_at(aim);
  snap_ = false;
  resume_ = false;
  last_target_ = t;
}

void make_sight_layer(engine::PhysicsWorld& world) {
  for (int layer = 0; layer < 32; ++layer) world.set_layer_collision(kSightLayer, layer, false);
}

}  // namespace vehicle
