#pragma once
// A three-way controls selector (0 buttons, 1 steering wheel, 2 tilt) that
// shows the choice with selected and unselected pictures and saves it under
// "ControllerType" on "OK".

#include <cstdint>
#include <string>

#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"
#include "engine/ui/ui.hpp"

class ControllerSelection : public engine::Component {
 public:
  engine::Ref<engine::Image> tilt;
  engine::Ref<engine::Image> steer;
  engine::Ref<engine::Image> buttons;
  // Sprite names of each option when selected, and when not.
  std::string tiltAlter;
  std::string steerAlter;
  std::string buttonsAlter;
  std::string tiltNoSelected;
  std::string steerNoSelected;
  std::string buttonsNoSelected;

  void Start() override;
  void SetController(std::int32_t n);
  // "Tilt", "Steer", "Buttons", "OK"; any other name does nothing.
  void ControllerButtons(const std::string& name);
};
