#include "packages/traffic/traffic_spawner.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/render_model.hpp"
#include "engine/core/runtime.hpp"
#include "engine/physics/physics.hpp"

namespace traffic {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr int kMaxSpawnBackoff = 30;  // fixed steps
constexpr float kGiveWayGap = 4.0f;   // short of a pulling-out vehicle's tail

// Brings an angle into -pi to pi, so that a difference of two headings means the shorter way
// round.
float wrap(float a) {
  while (a > kPi) a -= 2 * kPi;
  while (a < -kPi) a += 2 * kPi;
  return a;
}

// Returns a horizontal unit vector. A vector with almost no horizontal part gives +z instead of a
// division by zero.
glm::vec3 flat(glm::vec3 v) {
  v.y = 0.0f;
  const float l = glm::length(v);
  return l > 1e-6f ? v / l : glm::vec3(0, 0, 1);
}

float horizontal_distance(const glm::vec3& a, const glm::vec3& b) {
  return glm::length(glm::vec2(a.x - b.x, a.z - b.z));
}

const glm::vec4 kPaint[] = {{0.80f, 0.10f, 0.10f, 1}, {0.15f, 0.30f, 0.75f, 1},
                            {0.90f, 0.90f, 0.88f, 1}, {0.12f, 0.12f, 0.14f, 1},
                            {0.95f, 0.75f, 0.10f, 1}, {0.20f, 0.55f, 0.30f, 1},
                            {0.55f, 0.57f, 0.60f, 1}};

}  // namespace

// Counts only entries whose object still exists, since a car can be destroyed from outside while
// its entry remains until the next fixed step.
int TrafficSpawner::live_cars() const {
  int n = 0;
  for (const CarState& c : cars_) n += c.object.get() != nullptr;
  return n;
}

void TrafficSpawner::Start() {
  // Its own generator, seeded once from the game's: traffic replays with the
  // seed without disturbing the draws game code makes.
  rng_.seed(std::uint32_t(engine::random().range(0, 0x7FFFFFFF)));
  // Cars hold their own height, so contact with the ground would only disturb them.
  scene().service<engine::PhysicsWorld>().set_layer_collision(engine::kGroundLayer, kTrafficLayer,
                                                              false);
  started_ = true;
  // A placement can fail where the roads are crowded, so the number of tries is limited to six per
  // wanted car. Any shortfall is made up later in FixedUpdate.
  for (int tries = 0; tries < car_count * 6 && live_cars() < car_count; ++tries) spawn_one(true);
}

void TrafficSpawner::OnDisable() {
  // Nobody drives them while the spawner is off.
  while (!cars_.empty()) recycle(cars_.back());
}

void TrafficSpawner::OnDestroy() {
  for (auto& r : pool_)
    if (engine::GameObject* o = r.get()) engine::destroy(*o);
  pool_.clear();
  cars_.clear();
}

// Takes a car from the pool, or builds one from the template, the builder or a plain box, in that
// order. The car comes back inactive, and spawn_one places it before switching it on.
engine::GameObject* TrafficSpawner::make_car() {
  while (!pool_.empty()) {
    engine::Ref<engine::GameObject> r = pool_.back();
    pool_.pop_back();
    // A pooled car may have been destroyed meanwhile; its empty reference is dropped and the next
    // one tried.
    if (r) return r.get();
  }
  engine::Scene& s = scene();
  const int variant = built_++;
  engine::GameObject* o = nullptr;
  if (!car_template.empty()) {
    if (const engine::Template* t = s.runtime().find_template(car_template))
      o = &s.runtime().instantiate(*t, glm::vec3(0, -1000, 0), glm::quat(1, 0, 0, 0));
    else
      engine::warn_once("traffic-template:" + car_template,
                        "traffic: no car template " + car_template);
  }
  if (!o && car_builder) {
    auto guard = s.building();
    o = &car_builder(s, variant);
  }
  if (!o) {
    auto guard = s.building();
    o = &s.create("TrafficCar");
    auto& mesh = o->add_component<engine::MeshRenderer>();
    mesh.shape = engine::MeshShape::Box;
    mesh.size = car_size;
    mesh.offset = glm::vec3(0, 0.5f * car_size.y, 0);
    // The variant counts cars built, not cars reused, and wraps round the seven colours: variant 8
    // gets colour 1.
    mesh.material.color = kPaint[std::size_t(variant) % (sizeof(kPaint) / sizeof(kPaint[0]))];
    auto& box = o->add_component<engine::BoxCollider>();
    box.size = car_size;
    box.center = glm::vec3(0, 0.5f * car_size.y, 0);
    o->add_component<engine::Rigidbody>().mass = car_mass;
  }
  o->set_tag(kTrafficCarTag);
  auto* rb = o->get_component<engine::Rigidbody>();
  if (!rb) rb = &o->add_component<engine::Rigidbody>();
  // Without ground contact, gravity would pull the car down through the road; drive() sets the
  // vertical speed instead.
  rb->use_gravity = false;
  rb->drag = 0.0f;
  rb->freeze_rotation(true, false, true);  // upright whatever hits it
  // Walks the whole hierarchy, because a template or builder may put colliders on child objects,
  // and one left on another layer could still touch the ground.
  std::vector<engine::GameObject*> stack{o};
  while (!stack.empty()) {
    engine::GameObject* g = stack.back();
    stack.pop_back();
    for (engine::Collider* c : g->get_components<engine::Collider>()) c->layer = kTrafficLayer;
    for (engine::GameObject* ch : g->children()) stack.push_back(ch);
  }
  o->set_active(false);
  return o;
}

// Returns -1 at a dead end, which drive() takes as an order to stop at the end of the lane.
int TrafficSpawner::choose_next(int lane) {
  const std::vector<int>& next = roads->next(lane);
  if (next.empty()) return -1;
  return next[std::size_t(rng_() % next.size())];
}

bool TrafficSpawner::spawn_one(bool initial, bool* crowded) {
  if (crowded) *crowded = false;
  if (!roads || roads->lanes.empty()) return false;
  const glm::vec3 centre = game_object().position();
  if (nearby_lanes_.empty() || horizontal_distance(centre, nearby_centre_) > 20.0f) {
    nearby_lanes_.clear();
    nearby_centre_ = centre;
    for (int i = 0; i < int(roads->lanes.size()); ++i) {
      if (!roads->valid(i) || roads->length(i) < 12.0f) continue;  // not inside junctions
      const glm::vec3 a = roads->point(i, 0.0f);
      const glm::vec3 d = roads->direction(i);
      const float s = std::clamp(glm::dot(centre - a, d), 0.0f, roads->length(i));
      if (horizontal_distance(a + d * s, centre) <= spawn_radius + 20.0f)
        nearby_lanes_.push_back(i);
    }
  }
  if (nearby_lanes_.empty()) return false;
  auto& world = scene().service<engine::PhysicsWorld>();
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  for (int attempt = 0; attempt < 12; ++attempt) {
    ++placements_tried_;
    const int lane = nearby_lanes_[std::size_t(rng_() % nearby_lanes_.size())];
    const float len = roads->length(lane);
    const float s = 4.0f + unit(rng_) * std::max(0.0f, len - 14.0f);
    const glm::vec3 p = roads->point(lane, s);
    const float d = horizontal_distance(p, centre);
    if (d > spawn_radius || d < (initial ? 20.0f : min_spawn_distance)) continue;
    if (crowded) *crowded = true;
    bool free = true;
    for (const CarState& c : cars_)
      if (const engine::GameObject* o = c.object.get(); o && glm::length(o->position() - p) < 14.0f)
        free = false;
    if (!free) continue;
    world.for_each_body_in_aabb(p - glm::vec3(6, 1, 6), p + glm::vec3(6, 4, 6),
                                [&](const engine::BodyInfo&) { free = false; });
    if (!free) continue;

    engine::GameObject* o = make_car();
    const glm::vec3 dir = roads->direction(lane);
    o->set_position(p);
    o->set_rotation(glm::angleAxis(std::atan2(dir.x, dir.z), glm::vec3(0, 1, 0)));
    o->set_active(true);
    CarState car;
    car.object = o->ref();
    car.lane = lane;
    car.next_lane = choose_next(lane);
    car.speed = initial ? 0.6f * roads->lanes[std::size_t(lane)].speed : 0.0f;
    car.commanded = dir * car.speed;
    if (auto* rb = o->get_component<engine::Rigidbody>()) {
      rb->set_velocity(car.commanded);
      rb->set_angular_velocity(glm::vec3(0.0f));
    }
    cars_.push_back(car);
    return true;
  }
  return false;
}

void TrafficSpawner::recycle(CarState& car) {
  spawn_wait_ = spawn_backoff_ = 0;  // room on the road again
  if (engine::GameObject* o = car.object.get()) {
    o->set_active(false);
    pool_.push_back(car.object);
  }
  const std::size_t i = std::size_t(&car - cars_.data());
  if (i < cars_.size()) cars_.erase(cars_.begin() + std::ptrdiff_t(i));
}

float TrafficSpawner::obstacle_ahead(const CarState& car, const glm::vec3& pos,
                                     const glm::vec3& heading, float reach) {
  const engine::GameObject* self = car.object.get();
  const glm::vec3 right(heading.z, 0.0f, -heading.x);
  const float half_len = 0.5f * car_size.z;
  const float half_w = 0.5f * car_size.x;
  const glm::vec3 a = pos + heading * half_len;
  const glm::vec3 b = pos + heading * (half_len + reach);
  const glm::vec3 w = right * (half_w + 0.5f);
  glm::vec3 lo = glm::min(glm::min(a + w, a - w), glm::min(b + w, b - w));
  glm::vec3 hi = glm::max(glm::max(a + w, a - w), glm::max(b + w, b - w));
  lo.y = pos.y + 0.2f;
  hi.y = pos.y + 2.5f;
  float nearest = kInf;
  scene().service<engine::PhysicsWorld>().for_each_body_in_aabb(
      lo, hi, [&](const engine::BodyInfo& info) {
        if (info.object == self) return;
        // Cars crossing each other's way in a junction (nose to nose, or
        // several round a corner) would wait for each other for ever: once
        // they have all stood a while, the car earlier in the list takes the
        // way. Cars queued in one lane keep their order.
        if (car.waited > kGridlockWait && info.object && info.object->compare_tag(kTrafficCarTag)) {
          for (const CarState& other : cars_)
            if (other.object.get() == info.object) {
              const bool queued =
                  other.lane == car.lane && glm::dot(flat(info.object->forward()), heading) > 0.9f;
              if (!queued && other.waited > kGridlockWait && &other > &car) return;
              break;
            }
        }
        const glm::vec3 c = 0.5f * (info.aabb_min + info.aabb_max);
        const glm::vec3 e = 0.5f * (info.aabb_max - info.aabb_min);
        const glm::vec3 rel = c - pos;
        const float along = glm::dot(rel, heading);
        const float lateral = glm::dot(rel, right);
        const float r_along = std::abs(heading.x) * e.x + std::abs(heading.z) * e.z;
        const float r_lat = std::abs(right.x) * e.x + std::abs(right.z) * e.z;
        // Bounds of a turned body are wider than the body: count 80 % of them.
        if (std::abs(lateral) > half_w + 0.8f * r_lat + 0.2f) return;
        const float gap = along - r_along - half_len;
        if (along < 0.0f) return;  // behind the car's centre
        nearest = std::min(nearest, std::max(0.0f, gap));
      });
  return nearest;
}

float TrafficSpawner::give_way_distance(const glm::vec3& pos, const glm::vec3& heading,
                                        float speed) const {
  const engine::GameObject* v = pull_out.active() ? pull_out.vehicle.get() : nullptr;
  if (!v || !v->active_in_hierarchy()) return kInf;
  const glm::vec3 fwd = flat(v->forward());
  if (glm::dot(fwd, heading) < 0.7f) return kInf;  // oncoming or crossing
  const glm::vec3 right(fwd.z, 0.0f, -fwd.x);
  const glm::vec3 rel = pos - v->position();
  // Beside it on the side it pulls out to, or in line behind it.
  const float beside = glm::dot(rel, right) * float(pull_out.side);
  if (beside < -0.5f * pull_out.width || beside > pull_out.lanes_wide) return kInf;
  const float gap = -glm::dot(rel, fwd) - 0.5f * pull_out.length - 0.5f * car_size.z;
  if (gap < 1.0f || gap > pull_out.reach) return kInf;  // alongside already, or far off
  // Too close to stop without a hard brake: better to drive on by.
  const float can_stop = speed * speed / (2.0f * braking);
  if (gap < can_stop) return kInf;
  return gap;
}

void TrafficSpawner::drive(CarState& car, float dt) {
  engine::GameObject* o = car.object.get();
  if (!o) return;
  auto* rb = o->get_component<engine::Rigidbody>();
  if (!rb || !roads->valid(car.lane)) {
    recycle(car);
    return;
  }
  const glm::vec3 pos = o->position();
  const glm::vec3 vel = rb->velocity();

  // Something pushed it: let physics have it for a moment.
  if (car.knocked <= 0.0f && glm::length(vel - car.commanded) > 2.0f) car.knocked = 2.0f;
  const float lane_y = roads
                           ->point(car.lane, glm::dot(pos - roads->point(car.lane, 0.0f),
                                                      roads->direction(car.lane)))
                           .y;
  if (car.knocked > 0.0f) {
    car.knocked -= dt;
    glm::vec3 v = vel * 0.985f;
    v.y = (lane_y - pos.y) * 5.0f;
    rb->set_velocity(v);
    rb->set_angular_velocity(rb->angular_velocity() * 0.95f);
    car.commanded = v;
    car.speed = glm::length(glm::vec2(v.x, v.z));
    if (car.knocked <= 0.0f) {
      const auto lp = roads->nearest(pos);
      if (!lp || lp->distance > 4.0f) {
        recycle(car);  // knocked off the road
        return;
      }
      car.lane = lp->lane;
      car.next_lane = choose_next(car.lane);
    }
    return;
  }

  // Progress along the lane, moving on at its end.
  float s = glm::dot(pos - roads->point(car.lane, 0.0f), roads->direction(car.lane));
  for (int i = 0; i < 3 && car.next_lane >= 0 && s >= roads->length(car.lane) - 0.5f; ++i) {
    car.lane = car.next_lane;
    car.next_lane = choose_next(car.lane);
    s = glm::dot(pos - roads->point(car.lane, 0.0f), roads->direction(car.lane));
  }
  const Lane& lane = roads->lanes[std::size_t(car.lane)];
  const float len = roads->length(car.lane);
  const float left = len - s;

  // Steer at a point ahead on the lane (and beyond, onto the next one).
  const float speed_now = car.speed;
  const float look = std::clamp(4.0f + 0.6f * speed_now, 5.0f, 14.0f);
  glm::vec3 target;
  if (s + look <= len || car.next_lane < 0)
    target = roads->point(car.lane, s + look);
  else
    target = roads->point(car.next_lane, s + look - len);
  const glm::vec3 fwd = flat(o->forward());
  const glm::vec3 to = flat(target - pos);
  const float err = wrap(std::atan2(to.x, to.z) - std::atan2(fwd.x, fwd.z));
  const float yaw_rate = std::clamp(err * 2.5f, -1.2f, 1.2f);

  // How fast: the lane's speed, slower into a turn, and whatever stopping
  // before the nearest obstacle, red signal or dead end allows.
  float cruise = lane.speed;
  if (car.next_lane >= 0 && left < 25.0f) {
    const float turn = std::acos(std::clamp(
        glm::dot(roads->direction(car.lane), roads->direction(car.next_lane)), -1.0f, 1.0f));
    if (turn > 0.4f) cruise = std::min(cruise, 7.0f);
  }
  const float half_len = 0.5f * car_size.z;
  const float reach = 6.0f + speed_now * speed_now / (2.0f * braking) + 8.0f;
  float stop_at = obstacle_ahead(car, pos, fwd, reach);
  car.stopped_for_signal = false;
  if (lane.signal >= 0 && lane.signal < int(roads->signals.size()) &&
      roads->signals[std::size_t(lane.signal)].red_now()) {
    const float to_line = left - half_len;
    const float can_stop = speed_now * speed_now / (2.0f * braking * 1.5f);
    if (to_line > -0.5f && to_line + 0.5f >= can_stop) {
      stop_at = std::min(stop_at, std::max(0.0f, to_line) + standstill_gap - 0.5f);
      car.stopped_for_signal = true;
    }
  }
  // Room for the vehicle pulling out: hold a car's length short of its tail.
  const float give_way = give_way_distance(pos, fwd, speed_now);
  car.yielding = give_way < kInf;
  if (car.yielding)
    stop_at = std::min(stop_at, std::max(0.0f, give_way - kGiveWayGap) + standstill_gap);
  if (car.next_lane < 0)
    stop_at = std::min(stop_at, std::max(0.0f, left - half_len) + standstill_gap);
  const float room = std::max(0.0f, stop_at - standstill_gap);
  const float allowed = std::sqrt(2.0f * braking * room);
  const float desired = std::min(cruise, allowed);
  if (desired > car.speed)
    car.speed = std::min(desired, car.speed + acceleration * dt);
  else
    car.speed = std::max(desired, car.speed - 1.5f * braking * dt);

  // Creeping does not count as under way: a car taking the way out of a
  // jam keeps it until it is really moving.
  if (car.stopped_for_signal || car.yielding || car.speed > 2.0f)
    car.waited = 0.0f;
  else if (car.speed < 0.1f)
    car.waited += dt;
  glm::vec3 v = fwd * car.speed;
  v.y = (lane_y - pos.y) * 5.0f;
  rb->set_velocity(v);
  rb->set_angular_velocity(glm::vec3(0.0f, car.speed > 0.1f ? yaw_rate : 0.0f, 0.0f));
  car.commanded = v;
}

void TrafficSpawner::FixedUpdate() {
  if (!started_ || !roads) return;
  const float dt = float(engine::Runtime::kFixedStep);
  const glm::vec3 centre = game_object().position();
  for (std::size_t i = cars_.size(); i-- > 0;) {
    engine::GameObject* o = cars_[i].object.get();
    if (!o) {
      cars_.erase(cars_.begin() + std::ptrdiff_t(i));  // destroyed by someone else
      spawn_wait_ = spawn_backoff_ = 0;
      continue;
    }
    if (horizontal_distance(o->position(), centre) > despawn_radius) recycle(cars_[i]);
  }
  const int live = live_cars();
  if (live < car_count) {
    // On full roads every look fails: wait longer after each look that found
    // every place in reach taken (up to half a second), and look again at
    // once when a car has gone. A look that drew no place in reach is only
    // bad luck and is tried again next step.
    bool crowded = false;
    if (spawn_wait_ > 0) {
      --spawn_wait_;
    } else if (spawn_one(false, &crowded)) {
      spawn_backoff_ = 0;
    } else if (crowded) {
      spawn_backoff_ = std::clamp(spawn_backoff_ * 2, 1, kMaxSpawnBackoff);
      spawn_wait_ = spawn_backoff_;
    }
  } else if (live > car_count && !cars_.empty()) {
    // Fewer wanted: the farthest car goes first, one a step.
    std::size_t far = 0;
    for (std::size_t i = 1; i < cars_.size(); ++i)
      if (horizontal_distance(cars_[i].object->position(), centre) >
          horizontal_distance(cars_[far].object->position(), centre))
        far = i;
    recycle(cars_[far]);
  }
  for (std::size_t i = cars_.size(); i-- > 0;)
    if (i < cars_.size()) drive(cars_[i], dt);
}

}  // namespace traffic
