#pragma once
// The next stop's bay lit up on the road once the bus is near enough to
// line up for it: painted lines alone are easy to miss among the street's
// markings, and the HUD's "Stop in the bay ahead" says nothing about where
// the bay begins. Each stop carries its highlight as a child (kChild); only
// the next stop's shows, and only within reach, so the city is not dotted
// with glowing bays.

#include "engine/core/component.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/ref.hpp"

class GameController;

class BayHighlight : public engine::Component {
 public:
  static constexpr const char* kChild = "BayHighlight";
  // The highlight's child whose see-through fill pulses.
  static constexpr const char* kFill = "BayHighlightFill";

  engine::Ref<GameController> controller;
  float range_metres = 60.0f;  // from the bus to the middle of the bay
  float pulse_hz = 0.8f;
  float fill_alpha_low = 0.25f, fill_alpha_high = 0.6f;

  void Update() override;
  // The stop whose bay is lit, or null.
  const engine::GameObject* lit_stop() const { return lit_.get(); }

 private:
  engine::Ref<engine::GameObject> lit_;
};
