/*
 * Turns animator parameters and vehicle motion into smoothed poses, and those poses into extra
 * transforms for drawing. Animation::update advances one entry per animator, and delta later reads
 * the entry without changing it, so update has to run first for a frame to show new motion.
 * Entries are keyed by the animator's address and checked against a Ref, which keeps a new
 * animator at an old address from taking over its pose. Doors are also watched for movement by the
 * scene, which switches off the door slide for that animator.
 */
#include "frontend/animation.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/anim/animator.hpp"
#include "engine/physics/rigidbody.hpp"
#include "packages/vehicle/vehicle_controller.hpp"

namespace frontend {

bool name_has(const std::string& name, const char* part) {
  const auto it = std::search(name.begin(), name.end(), part,
                              part + std::char_traits<char>::length(part), [](char a, char b) {
                                // The cast matters: std::tolower is undefined for a negative char,
                                // which bytes outside ASCII can be.
                                return std::tolower(static_cast<unsigned char>(a)) ==
                                       std::tolower(static_cast<unsigned char>(b));
                              });
  return it != name.end();
}

namespace {

// Lands exactly on the target instead of overshooting: 0.95 towards 1 with a step of 0.1 gives 1.
float approach(float value, float target, float step) {
  return value < target ? std::min(target, value + step) : std::max(target, value - step);
}

// Expects t in 0..1. The slope is zero at both ends, so motion starts and stops softly; 0.25 gives
// about 0.16.
float ease(float t) {
  return t * t * (3.0f - 2.0f * t);
}

void collect_doors(engine::GameObject& o, bool root,
                   std::vector<engine::Ref<engine::GameObject>>& out) {
  if (!root && name_has(o.name(), "door")) out.push_back(o.ref());
  for (engine::GameObject* c : o.children()) collect_doors(*c, false, out);
}

// How far a vehicle's wheels have rolled and where its front wheels point.
void roll(const engine::GameObject& o, AnimatorPose& p, float dt) {
  float speed = 0.0f;
  if (const auto* v = o.get_component<vehicle::VehicleController>()) {
    speed = v->forward_speed();
    p.steer = glm::radians(v->steer_angle());
  } else if (const auto* body = o.get_component<engine::Rigidbody>()) {
    // The projection onto forward makes reversing negative and leaves sideways sliding out of the
    // wheel motion.
    speed = glm::dot(body->velocity(), o.forward());
  } else {
    return;
  }
  // A whole number of turns of any wheel is far from the float's limits.
  p.roll = std::fmod(p.roll + speed * dt, 1000.0f * 6.2831853f);
}

// Case-sensitive, unlike name_has: "wheel" does not match "Wheel".
bool starts_with(const std::string& s, const char* prefix) {
  return s.rfind(prefix, 0) == 0;
}

}  // namespace

void Animation::watch_doors(Entry& e) {
  // A scene that slides its doors itself (they move while the parameter
  // changes) is left to do so; moving them again would double the motion.
  if (!e.doors_listed) {
    // The first call just records where the doors stand, as there is nothing to compare with yet.
    // The three vectors share one index per door and must grow together.
    collect_doors(e.animator->game_object(), true, e.doors);
    for (const auto& d : e.doors) {
      e.door_positions.push_back(d->local_position());
      e.door_rotations.push_back(d->local_rotation());
    }
    e.doors_listed = true;
    return;
  }
  for (std::size_t i = 0; i < e.doors.size(); ++i) {
    const engine::GameObject* d = e.doors[i].get();
    if (!d) continue;
    // Exact comparison is intended, since any change at all came from the scene. Once the flag is
    // set, update stops calling this method, so it holds for the life of the entry.
    if (d->local_position() != e.door_positions[i] || d->local_rotation() != e.door_rotations[i])
      e.pose.scene_moves_doors = true;
    e.door_positions[i] = d->local_position();
    e.door_rotations[i] = d->local_rotation();
  }
}

void Animation::update(const engine::Scene& scene, double dt) {
  for (auto& [key, e] : poses_) e.seen = false;
  const float step = static_cast<float>(std::max(0.0, dt));
  for (engine::Animator* a : scene.find_components<engine::Animator>()) {
    Entry& e = poses_[a];
    // True for a new entry and for an address now used by another animator. Replacing the entry
    // also forgets the old door list and the scene_moves_doors flag.
    if (e.animator.get() != a) {
      e = Entry{};
      e.animator = engine::Ref<engine::Animator>(a);
    }
    // Marked before the enabled test, so a disabled animator keeps its frozen pose rather than
    // being erased below.
    e.seen = true;
    if (!e.pose.scene_moves_doors) watch_doors(e);
    if (!a->enabled()) continue;
    AnimatorPose& p = e.pose;
    // Dividing by the duration makes the speed independent of frame rate: a 0.1 s step moves the
    // door by 0.125, so it opens fully in 0.8 s.
    p.door = approach(p.door, a->get_bool("DoorOpen") ? 1.0f : 0.0f, step / kDoorSeconds);
    p.walk = approach(p.walk, a->get_bool("Walk") ? 1.0f : 0.0f, step / kBlendSeconds);
    p.sit = approach(p.sit, a->get_bool("Sit") ? 1.0f : 0.0f, step / kBlendSeconds);
    // The phase keeps running while the walk blend fades out, so the legs settle during the swing
    // instead of stopping dead.
    if (p.walk > 0.0f)
      p.phase = std::fmod(p.phase + step * kStepsPerSecond * 6.2831853f, 6.2831853f);
    roll(a->game_object(), p, step);
  }
  // Forget animators that are gone or inactive, so a reused address never
  // inherits a stale pose.
  for (auto it = poses_.begin(); it != poses_.end();)
    it = it->second.seen ? std::next(it) : poses_.erase(it);
}

AnimatorPose Animation::pose(const engine::Animator& animator) const {
  const auto it = poses_.find(&animator);
  return it == poses_.end() ? AnimatorPose{} : it->second.pose;
}

// The cases are tried in order: door, wheel, limb, then the animator's own object. The first that
// applies returns, and a part matching none gets the identity.
glm::mat4 Animation::delta(const engine::GameObject& object, const engine::Animator& animator,
                           const glm::mat4& world, const glm::mat4& animator_world,
                           const engine::MeshRenderer* mesh) const {
  const glm::vec3 mesh_size = mesh ? mesh->size : glm::vec3(0.0f);
  const AnimatorPose p = pose(animator);
  const glm::mat4 identity(1.0f);
  const bool is_root = &object == &animator.game_object();
  // Normalising removes the animator object's scale, so the offsets below are in world units.
  const glm::vec3 axis_x = glm::normalize(glm::vec3(animator_world[0]));
  const glm::vec3 axis_y = glm::normalize(glm::vec3(animator_world[1]));
  const glm::vec3 axis_z = glm::normalize(glm::vec3(animator_world[2]));
  const glm::vec3 origin(world[3]);

  if (!is_root && p.door > 0.0f && !p.scene_moves_doors && name_has(object.name(), "door")) {
    // Plug-and-slide: out first, then back along the body.
    const glm::vec3 local = glm::vec3(glm::inverse(animator_world) * glm::vec4(origin, 1.0f));
    const float side = local.x < 0.0f ? -1.0f : 1.0f;
    // The two movements overlap: the outward step is complete at door = 1/3, while the slide
    // starts at 0.2. At door = 0.5 the step is done and the slide is at ease(0.375), about 0.32.
    const float out = ease(std::min(1.0f, p.door * 3.0f));
    const float slide = ease(std::clamp((p.door - 0.2f) / 0.8f, 0.0f, 1.0f));
    // The door's world length along its own z axis sets the slide distance. Without a mesh it is
    // zero, which leaves just the outward step.
    const float length = glm::length(glm::vec3(world[2])) * mesh_size.z;
    const glm::vec3 move = axis_x * (side * 0.12f * out) - axis_z * (0.95f * length * slide);
    return glm::translate(identity, move);
  }

  if (!is_root && starts_with(object.name(), "Wheel")) {
    // The floor of 0.05 keeps the division below finite for a wheel whose pivot sits at or under
    // its parent's origin. A roll of 2 with a radius of 0.5 turns the wheel by 4 radians.
    const float radius = std::max(0.05f, object.local_position().y);
    float steer = starts_with(object.name(), "WheelFront") ? p.steer : 0.0f;
    const float turn = p.roll / radius;
    if (turn == 0.0f && steer == 0.0f) return identity;
    glm::mat4 m = glm::translate(identity, origin);
    // Matrices apply from the right, so the wheel spins about its axle first and is then steered.
    // Swapped, the axle would not follow the steering.
    if (steer != 0.0f) m = glm::rotate(m, steer, axis_y);
    m = glm::rotate(m, turn, axis_x);
    return glm::translate(m, -origin);
  }

  const float swing = std::sin(p.phase) * p.walk;
  if (!is_root && mesh && (name_has(object.name(), "leg") || name_has(object.name(), "arm"))) {
    const glm::vec3 local = glm::vec3(glm::inverse(animator_world) * glm::vec4(origin, 1.0f));
    const float side = local.x < 0.0f ? -1.0f : 1.0f;
    const bool leg = name_has(object.name(), "leg");
    // Legs and arms of one side swing opposite ways, and so do the sides.
    float angle = swing * 0.5f * side * (leg ? 1.0f : -1.0f);
    if (leg) angle -= p.sit * 1.45f;  // seated: thighs forward
    if (angle == 0.0f) return identity;
    // The top centre of the mesh box, in world space, acts as the hip or shoulder.
    const glm::vec3 pivot = glm::vec3(
        world * glm::vec4(mesh->offset + glm::vec3(0.0f, 0.5f * mesh_size.y, 0.0f), 1.0f));
    glm::mat4 m = glm::translate(identity, pivot);
    m = glm::rotate(m, angle, axis_x);
    return glm::translate(m, -pivot);
  }

  if (is_root && (p.walk > 0.0f || p.sit > 0.0f)) {
    const glm::vec3 feet =
        mesh ? glm::vec3(world *
                         glm::vec4(mesh->offset - glm::vec3(0.0f, 0.5f * mesh->size.y, 0.0f), 1.0f))
             : origin;
    // The absolute value gives two bobs per walk cycle, one for each leg.
    const float bob = std::abs(std::sin(p.phase)) * 0.05f * p.walk;
    const float squash = 1.0f - 0.32f * p.sit;
    glm::mat4 m = glm::translate(identity, feet + axis_y * (bob - 0.12f * p.sit));
    m = glm::rotate(m, swing * 0.05f, axis_z);
    // Squashes along the animator's own up axis rather than the world's. The transpose serves as
    // the inverse, which needs the three axes to be perpendicular. Fully seated and not walking, a
    // point 1.7 above the feet ends at 1.7 * 0.68 - 0.12, about 1.04.
    m = m * glm::mat4(glm::mat3(axis_x, axis_y, axis_z)) *
        glm::scale(identity, {1.0f, squash, 1.0f}) *
        glm::transpose(glm::mat4(glm::mat3(axis_x, axis_y, axis_z)));
    return glm::translate(m, -feet);
  }
  return identity;
}

}  // namespace frontend
