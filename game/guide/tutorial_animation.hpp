#pragma once
// The tutorial's animation. Its first part opens the controls dialog; it
// then waits for the trigger "SecondPart" and, in its second part, enables
// the guide arrow, well before the bus can reach the first stop. It only
// advances while the tutorial's animator is enabled (PauseAnimation freezes it).

#include "engine/anim/animator.hpp"
#include "engine/core/component.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/ref.hpp"

class HowToPlay;

class TutorialAnimation : public engine::Component {
 public:
  engine::Ref<HowToPlay> howToPlay;
  engine::Ref<engine::Animator> anim;
  engine::Ref<engine::GameObject> introLabel;  // shown during the first part
  double settings_at = 1.5;                    // seconds into the first part
  double arrow_at = 0.5;                       // seconds into the second part

  void Update() override;
  int part() const { return part_; }

 private:
  int part_ = 1;
  double t_ = 0.0;
  bool settings_shown_ = false;
  int seen_triggers_ = 0;
};
