#pragma once
// Windscreen wipers: while it rains the blades sweep out across the screen
// and back, quicker the harder it rains; when it stops they finish the
// stroke and park. Put it on the vehicle; whatever knows the weather sets
// `rain`. The blades are only worth drawing from the driver's seat: a
// driver's-seat camera sets `in_view` while it is the one in use, and the
// window then draws them over the picture at `angle_deg()`.

#include "engine/core/component.hpp"

namespace vehicle {

class Wipers : public engine::Component {
 public:
  float rain = 0.0f;         // 0 dry (parked) .. 1 a downpour (fastest)
  float sweep_deg = 100.0f;  // from parked to the far end of a stroke
  bool in_view = false;      // the driver's seat is the view on screen

  // 0 parked .. sweep_deg at the far end of the stroke.
  float angle_deg() const;
  bool sweeping() const { return phase_ > 0.0f; }
  // Seconds for one stroke out and back at this rain.
  static float period(float rain);

  void Update() override;

 private:
  float phase_ = 0.0f;  // 0 parked; 0..1 out, 1..2 back
};

}  // namespace vehicle
