#pragma once
// Talks a first-time player through the tutorial level one step at a time:
// drive, follow the line, slow down, stop in the bay, open the doors, wait
// for the riders, close the doors, drive on. Each hint is worded for the
// controls in use ("Press W / Up to drive" at a keyboard, "Hold the pedal"
// on a touch screen). The step is read from the game's state every frame
// rather than counted, so a hint can never fall out of step with the bus.
// One hint shows at a time: while one of the tutorial's own labels is up,
// the coach keeps quiet and only gives that label the right words.

#include <string>

#include "engine/core/component.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/ref.hpp"
#include "engine/ui/ui.hpp"

class GameController;
class HowToPlay;
class RouteGuide;

class TutorialCoach : public engine::Component {
 public:
  enum class Step {
    None,
    Drive,
    Follow,
    SlowDown,
    StopInBay,
    OpenDoors,
    Wait,
    CloseDoors,
    DriveOn
  };

  engine::Ref<HowToPlay> howToPlay;
  engine::Ref<GameController> controller;
  engine::Ref<RouteGuide> guide;
  engine::Ref<engine::GameObject> panel;
  engine::Ref<engine::Text> hint;
  // The tutorial's own door labels, whose words depend on the controls.
  engine::Ref<engine::Text> open_doors_label;
  engine::Ref<engine::Text> close_doors_label;

  float slow_down_metres = 60.0f;  // from here the hint says to brake
  float bay_metres = 22.0f;        // from here it says to stop in the bay
  float moving_speed = 1.0f;       // m/s: the bus counts as under way
  double drive_on_seconds = 5.0;   // "drive on" shows this long after leaving a stop

  void Update() override;
  Step step() const { return step_; }

  // The hint for a step, for touch controls or keys.
  static std::string Words(Step step, bool touch);

 private:
  Step Work() const;
  Step step_ = Step::None;
  bool has_moved_ = false;
  bool was_served_ = false;
  double left_stop_at_ = -1.0;
};
