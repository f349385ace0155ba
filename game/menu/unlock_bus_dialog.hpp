#pragma once
// A dialog whose button sends the player to the menu's garage to unlock a bus.

#include <string>

#include "engine/core/component.hpp"

class UnLockBusDialog : public engine::Component {
 public:
  // "UnLockBus" or "Close"; any other name does nothing.
  void Buttons(const std::string& name);
};
