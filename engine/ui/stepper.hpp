#pragma once
// A value the player steps down and up with two buttons: a slider (a
// number in a range, shown as a bar and a figure) or, with names, an
// option cycler (one of a few choices, wrapping round). The buttons and
// the widgets it shows are the scene's; the stepper keeps them in step.

#include <functional>
#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"
#include "engine/ui/ui.hpp"

namespace engine {

class Stepper : public Component {
 public:
  int min = 0;
  int max = 100;
  int step = 10;
  // Past an end the value goes round to the other (an option cycler).
  bool wrap = false;
  // Shown for value min, min + 1, ... instead of the number.
  std::vector<std::string> names;
  // After the number ("%").
  std::string suffix;
  Ref<Text> value_text;
  // Its fill shows where the value is between min and max.
  Ref<Image> bar;
  // Called with the new value after every step the player makes.
  std::function<void(int)> on_change;

  int value() const { return value_; }
  // Sets the value (clamped into min..max) without telling on_change.
  void set_value(int value);
  // One step down (-1) or up (+1), as the buttons do.
  void step_by(int direction);
  std::string shown() const;

  void Awake() override { refresh(); }

 private:
  void refresh();
  int value_ = 0;
};

}  // namespace engine
