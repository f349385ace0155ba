#pragma once
// Parameterless facade operations for UI controls in the scenes. Each does
// nothing when no facade lives.

#include "engine/core/component.hpp"

class CallAds : public engine::Component {
 public:
  void ShowIntestetial();
  void ShowBaner();
  void HideBaner();
  void Showvelto();
};
