#pragma once
// What drives a vehicle, and the process-wide controls settings.
//
// Whichever controller is active (keyboard, gamepad, on-screen wheel or
// buttons, tilt, the automated driver) fills one Controls struct; the vehicle
// never reads a device. The front end decides the source, so a gamepad is
// never overridden by tilt.

#include "engine/core/input.hpp"

namespace vehicle {

struct Controls {
  float steer = 0.0f;     // -1 full left .. 1 full right
  float throttle = 0.0f;  // 0..1
  float brake = 0.0f;     // 0..1; held at a standstill it reverses
  bool handbrake = false;
};

// The engine's sampled drive axes as vehicle controls; a separate reverse
// axis counts as brake (which reverses from a standstill).
Controls from_drive_axes(const engine::DriveAxes& axes);

enum class ControlsMode { Desktop, Mobile };

// Lives for the process, never saved. Mobile shows on-screen controls; with
// it, steering_wheel picks the on-screen wheel, tilt the device tilt, neither
// the left/right buttons.
class ControlsSettings {
 public:
  static ControlsSettings& instance();

  ControlsMode mode = ControlsMode::Desktop;
  bool steering_wheel = false;
  bool tilt = false;
  // The player's steering sensitivity: the devices' steer is scaled by it
  // (1 as the devices give it). The automated driver's is not.
  float steering_sensitivity = 1.0f;

  // Back to the start-up values (tests).
  void reset() { *this = ControlsSettings(); }
};

}  // namespace vehicle
