#pragma once
// The pause overlay: the world slows ten-thousandfold while it is open.

#include <string>

#include "engine/core/component.hpp"

class PauseDialog : public engine::Component {
 public:
  void OnEnable() override;
  // "Resume", "Restart", "Home"; any other name does nothing.
  void Buttons(const std::string& name);
};
