#pragma once
// Mesh animation from the animator's parameters, as the renderer draws it.
// The game sets the parameters; the scene's poses are never changed: the
// animation is an extra transform applied when drawing.
//
// The parts an animator moves are found by name inside its object's tree:
//   "DoorOpen" - descendants whose name contains "door" slide open: a small
//                step outwards, then back along the animator object's -z
//   "Walk"     - the figure bobs; descendants named "...leg..." or
//                "...arm..." swing about their top, left and right opposed
//   "Sit"      - the figure is drawn seated: lowered and shortened, legs
//                raised forward
//   "Idle"     - standing still
// Wheels need no parameter: descendants whose name starts with "Wheel" turn
// about their origin as the animator's object rolls along (its vehicle
// controller's speed, else its rigid body's), "WheelFront..." also steer
// with the vehicle controller; the pivot's height is the wheel's radius.
// A figure's feet are the bottom of its own mesh, or its origin when the
// animator's object has no mesh (parts as children). Doors that the scene
// moves itself are left to the scene. A disabled animator freezes where it
// stands. Time is the game's scaled time, so a paused game pauses it.

#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "engine/anim/animator.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/ref.hpp"
#include "engine/core/render_model.hpp"
#include "engine/core/scene.hpp"

namespace frontend {

// Smoothed state of one animator.
struct AnimatorPose {
  float door = 0.0f;   // 0 closed .. 1 open
  float walk = 0.0f;   // 0 standing .. 1 walking (blend)
  float sit = 0.0f;    // 0 standing .. 1 seated
  float phase = 0.0f;  // walk cycle, radians
  float roll = 0.0f;   // metres rolled forward (wheels), kept within a few turns
  float steer = 0.0f;  // front-wheel angle, radians (positive turns right)
  bool scene_moves_doors = false;
};

class Animation {
 public:
  static constexpr float kDoorSeconds = 0.8f;  // closed to fully open
  static constexpr float kBlendSeconds = 0.3f;
  static constexpr float kStepsPerSecond = 2.0f;

  // Advances every animator of the scene by `dt` seconds of game time.
  void update(const engine::Scene& scene, double dt);
  void clear() { poses_.clear(); }

  // The pose of an animator (default pose if unknown).
  AnimatorPose pose(const engine::Animator& animator) const;

  // The world-space transform to apply, in front of its world matrix, to
  // `object` which lies in the tree of `animator` (or carries it). `world`
  // is the object's world matrix, `animator_world` the animator object's.
  glm::mat4 delta(const engine::GameObject& object, const engine::Animator& animator,
                  const glm::mat4& world, const glm::mat4& animator_world,
                  const engine::MeshRenderer* mesh) const;

 private:
  struct Entry {
    engine::Ref<engine::Animator> animator;
    AnimatorPose pose;
    bool seen = false;
    std::vector<engine::Ref<engine::GameObject>> doors;
    std::vector<glm::vec3> door_positions;
    std::vector<glm::quat> door_rotations;
    bool doors_listed = false;
  };
  void watch_doors(Entry& e);
  std::unordered_map<const engine::Animator*, Entry> poses_;
};

// Lower-case substring test for part names.
bool name_has(const std::string& name, const char* part);

}  // namespace frontend
