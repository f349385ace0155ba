#pragma once
// What the bus tells the street: its indicators, hazard lights and horn.
// The lamps on the bus model, the dashboard and the traffic that yields to
// a bus pulling out all read this one state.
//
// The player works it through input keys the front end presses (the
// window's keys, pad buttons and on-screen buttons): a press of an
// indicator key moves the stalk that way (or back to the middle when it is
// already there), the hazard key toggles the hazard lights, and the horn
// sounds while its key is held. The stalk cancels itself once the bus has
// turned that way and the wheel comes back, as a real one does.

#include <string>

#include "engine/audio/audio.hpp"
#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"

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

  // The input keys that work the signals; an empty name is never pressed.
  std::string left_key, right_key, hazard_key, horn_key;
  // Loops the horn's clip while the horn is held.
  engine::Ref<engine::AudioSource> horn_audio;
  // Walkers on the road this far ahead of a sounding horn (metres, from the
  // front bumper), and this far either side of the bus's centre line, step
  // back to the pavement.
  float horn_reach = 25.0f;
  float horn_half_width = 6.0f;
  float front = 6.0f;  // from the bus's origin to its front bumper
  // The stalk cancels after the bus has turned this far toward the
  // indicated side, or the wheel went this far over, once the wheel is back
  // near the middle.
  static constexpr float kCancelTurnDegrees = 12.0f;
  static constexpr float kCancelSteer = 0.5f;
  static constexpr float kWheelBack = 0.1f;

  // As the stalk: on toward `side`, back to the middle when it is on already.
  void Indicate(Indicator side);
  void ToggleHazard();
  // Whether the stalk is waiting for the wheel to come back to cancel.
  bool cancel_armed() const { return armed_; }

  void Update() override;
  void OnDisable() override;

 private:
  bool blink_phase_on() const {
    const float half = blink_seconds * 0.5f;
    if (half <= 0.0f) return true;
    const float t =
        blink_clock -
        blink_seconds * static_cast<float>(static_cast<int>(blink_clock / blink_seconds));
    return t < half;
  }
  void SelfCancel();
  void SoundHorn(bool held);
  void WarnWalkers();

  bool armed_ = false;
  float heading_at_on_ = 0.0f;  // radians, when the indicator came on
};
