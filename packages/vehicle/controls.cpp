/*
 * Turns sampled drive axes into controls within their ranges, and holds the single settings
 * object.
 */
#include "packages/vehicle/controls.hpp"

#include <algorithm>

namespace vehicle {

Controls from_drive_axes(const engine::DriveAxes& a) {
  Controls c;
  c.steer = std::clamp(a.steer, -1.0f, 1.0f);
  c.throttle = std::clamp(a.throttle, 0.0f, 1.0f);
  // The stronger pedal wins: brake 0.2 and reverse 0.6 give 0.6.
  c.brake = std::clamp(std::max(a.brake, a.reverse), 0.0f, 1.0f);
  c.handbrake = a.handbrake;
  return c;
}

ControlsSettings& ControlsSettings::instance() {
  static ControlsSettings settings;
  return settings;
}

}  // namespace vehicle
