#pragma once
// The in-game controls dialog: switches the vehicle package's steering mode
// at once and moves a highlight frame onto the chosen option.

#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"
#include "engine/ui/ui.hpp"

class HowToPlay;

class SettingsDialog : public engine::Component {
 public:
  engine::Ref<engine::RectTransform> highLighter;
  // Option markers: 0 buttons, 1 steering wheel, 2 tilt.
  std::vector<engine::Ref<engine::RectTransform>> controllersPosition;
  engine::Ref<HowToPlay> howToPlay;

  void Start() override;
  // "Steering", "Buttons", "Accelerometer"; any other name does nothing.
  void Buttons(const std::string& name);
  // During the tutorial, lets it play its second part.
  void OkButton();

 private:
  void MoveHighLighter(std::size_t option);
};
