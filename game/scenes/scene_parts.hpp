#pragma once
// Small components that belong to the scenes' content rather than to the
// game rules: the tutorial's animation, door panels that follow the bus's
// "DoorOpen", the HUD coin label, the garage showroom and walkers that set
// off when the scene starts.

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/anim/animator.hpp"
#include "engine/core/component.hpp"
#include "engine/core/game_object.hpp"
#include "engine/ui/ui.hpp"

class GameController;
class HowToPlay;
class Passanger;

namespace scenes {

// The tutorial's animation. Its first part opens the controls dialog; it
// then waits for the trigger "SecondPart" and, in its second part, enables
// the guide arrow, well before the bus can reach the first stop. It only
// advances while the tutorial's animator is enabled (PauseAnimation freezes it).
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

// Slides and swings the bus's door panels open and shut after the
// animator's "DoorOpen".
class DoorMotion : public engine::Component {
 public:
  engine::Ref<engine::Animator> anim;
  std::vector<engine::Ref<engine::GameObject>> panels;
  std::vector<glm::vec3> closed;  // local positions of the shut panels
  std::vector<glm::vec3> slides;  // how far and which way each panel opens
  std::vector<float> swings;      // radians each panel turns about its own y (none: 0)
  float open_seconds = 0.8f;

  void Update() override;
  float openness() const { return open_; }

 private:
  float open_ = 0.0f;
};

// Keeps a label on the saved coin balance.
class CoinLabel : public engine::Component {
 public:
  engine::Ref<engine::Text> label;
  std::string prefix;
  void Update() override;

 private:
  long long shown_ = -1;
};

// Shows each garage entry's 3D model while the entry itself is shown.
class ShowroomMirror : public engine::Component {
 public:
  std::vector<engine::Ref<engine::GameObject>> entries;
  std::vector<engine::Ref<engine::GameObject>> models;
  void Update() override;
};

// Sends a walker toward its goal when the scene starts.
class WalkerStart : public engine::Component {
 public:
  engine::Ref<engine::GameObject> goal;
  void Start() override;
};

}  // namespace scenes

namespace scenes {

// Fills the objective dialog with the text of the level being played.
// The headlight button glows while the lights are on.
class HeadlightLook : public engine::Component {
 public:
  engine::Ref<GameController> controller;
  engine::Ref<engine::Image> icon;
  glm::vec4 on_color{1.0f, 0.85f, 0.3f, 1.0f};
  glm::vec4 off_color{1.0f};
  void Update() override;
};

// The back key pauses the drive as the pause button does (without its
// advert), while nothing else holds the game: no dialog that slows time,
// no result on screen. During the parking cut's blackout every pause (the
// key, the button, a lost focus) waits until the cut is over.
class BackKeyPause : public engine::Component {
 public:
  engine::Ref<GameController> controller;
  engine::Ref<engine::GameObject> pauseDialog;
  // Dialogs opened from the pause dialog: the key closes them first.
  std::vector<engine::Ref<engine::GameObject>> over;
  // The input key that toggles the pause, as the pause button would.
  std::string pause_key = "pause";
  void Update() override;

 private:
  bool pause_after_cut_ = false;
};

// Day or night for the level being played; the level can change within the
// scene (Next), so it follows the game state.
class LevelLook : public engine::Component {
 public:
  std::vector<bool> night_by_level;
  void Update() override;
};

class LevelObjective : public engine::Component {
 public:
  std::vector<std::string> titles;
  std::vector<std::string> objectives;
  engine::Ref<engine::Text> title;
  engine::Ref<engine::Text> objective;
  void OnEnable() override;
};

}  // namespace scenes
