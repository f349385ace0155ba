#pragma once
// The first-level tutorial. Its own animation opens the controls dialog and
// waits for "SecondPart"; after that the gameplay drives a step counter
// (parking, door taps, end of boarding) that shows and hides the hint labels
// while a guide arrow on the bus points at the next stop.

#include <cstddef>
#include <cstdint>

#include "engine/anim/animator.hpp"
#include "engine/core/component.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/ref.hpp"

class GameController;

class HowToPlay : public engine::Component {
 public:
  engine::Ref<GameController> gameController;
  bool followArrow = false;
  engine::Ref<engine::GameObject> guideArrow;
  engine::Ref<engine::GameObject> bus;
  engine::Ref<engine::GameObject> target;
  std::int32_t count = 0;
  engine::Ref<engine::GameObject> tapOnDoorLable;
  engine::Ref<engine::GameObject> tapOnDoorAgainLable;
  engine::Ref<engine::GameObject> followtheMapLable;
  engine::Ref<engine::GameObject> settingDialog;
  engine::Ref<engine::Animator> anim;
  engine::Ref<engine::GameObject> tutorialCompleteDialog;

  void Start() override;
  void Update() override;
  // The tutorial ends with its scene, however the player leaves it.
  void OnDestroy() override;

  // Advances the step counter; called by the bus when it parks or the door
  // button comes back, and by the controller after every door tap on level 0.
  void Next();
  // Mission completion while the tutorial runs: unlock the next level and
  // show the tutorial's own completion dialog.
  void TutorialComplete();
  // The controls dialog's OK: let the animation play its second part.
  void PlayNextAnimation();
  // The tutorial is on and its opening, up to the controls dialog's OK, is
  // still showing: the player has not been given the wheel yet.
  bool IntroShowing() const;

  // Called by the tutorial animation and its buttons.
  void EnableSettingDialog();
  void EnableArrow();
  void PauseAnimation();
  void PlayAnimation();
  void Restart();

  // Run by name after a delay.
  void EnableFollowTheMapLable();
  void DeActivateFollowTheMapLable();

 private:
  // Child `index` of the tutorial level's object, or null when the scene lacks it.
  engine::GameObject* Marker(std::size_t index) const;

  bool controls_chosen_ = false;
};
