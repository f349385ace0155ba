#pragma once
// The dialog of a failed level: replay, menu, or the game's store page.

#include <string>

#include "engine/core/component.hpp"

class MissionFailedDialog : public engine::Component {
 public:
  // "Restart", "Menu", "RateUs"; any other name does nothing.
  void Buttons(const std::string& name);
};
