#pragma once
// A figure standing about a stop. Once started it walks straight at its goal
// at a fixed pace, off the navigation mesh, turning about the vertical only.
// Nothing in the game starts one; scene events may.

#include <cstdint>
#include <string>

#include "engine/anim/animator.hpp"
#include "engine/core/component.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/ref.hpp"

class Passanger : public engine::Component {
 public:
  static constexpr float kSpeed = 1.2f;
  static constexpr float kArriveDistance = 2.0f;

  std::string source_stop_tag = "StopA";
  std::string dest_stop_tag = "StopB";
  std::int32_t fair = 100;
  bool is_move = false;

 private:
  engine::Ref<engine::Animator> anim;

 public:
  engine::Ref<engine::GameObject> target;
  // Destination mode stops 2 units short of the goal and ends the walking
  // animation; free mode walks onto the goal's ground point and keeps it.
  bool is_destination = false;
  bool allow_to_enter = true;

  void Start() override;
  void Update() override;

  // Starts a walk toward `goal`; with `is_m` false the walker animates on the spot.
  void RunAnimaiton(engine::Ref<engine::GameObject> goal, bool is_m);
};
