#pragma once
// What the bus tells the street: its indicators, hazard lights and horn.
// The lamps on the bus model, the dashboard and the traffic that yields to
// a bus pulling out all read this one state.

#include "engine/core/component.hpp"

class BusSignals : public engine::Component {
 public:
  enum class Indicator { None, Left, Right };

  Indicator indicator = Indicator::None;
  bool hazard = false;
  bool horn = false;           // held this frame
  float blink_seconds = 0.8f;  // one on-off cycle of the lamps
  float blink_clock = 0.0f;    // scaled game time since the lamps started

  // Whether each side's lamp is lit right now (hazards light both).
  bool left_lit() const { return (hazard || indicator == Indicator::Left) && blink_phase_on(); }
  bool right_lit() const { return (hazard || indicator == Indicator::Right) && blink_phase_on(); }

 private:
  bool blink_phase_on() const {
    const float half = blink_seconds * 0.5f;
    if (half <= 0.0f) return true;
    const float t =
        blink_clock -
        blink_seconds * static_cast<float>(static_cast<int>(blink_clock / blink_seconds));
    return t < half;
  }
};
