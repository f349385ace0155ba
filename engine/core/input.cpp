/*
 * Collects input between frames and turns it into one snapshot per frame; rumble travels the other
 * way, from game to front end.
 */
#include "engine/core/input.hpp"

#include <algorithm>

namespace engine {

void Input::sample() {
  back_ = pending_back_;
  pending_back_ = false;
  // Drive and tilt keep their pending value until it is set again, while the other inputs last one
  // frame.
  drive_ = pending_drive_;
  tilt_ = pending_tilt_;
  pointer_.swap(pending_pointer_);
  pending_pointer_.clear();
  taps_.swap(pending_taps_);
  pending_taps_.clear();
  keys_.swap(pending_keys_);
  pending_keys_.clear();
}

bool Input::key_down(const std::string& key) const {
  return std::find(keys_.begin(), keys_.end(), key) != keys_.end();
}

void Input::rumble(float strength, float seconds) {
  strength = std::clamp(strength, 0.0f, 1.0f);
  if (strength <= 0.0f || seconds <= 0.0f) return;
  // On a tie the earlier request stays, whatever its duration.
  if (!rumble_ || strength > rumble_->strength) rumble_ = Rumble{strength, seconds};
}

std::optional<Input::Rumble> Input::take_rumble() {
  std::optional<Rumble> r;
  r.swap(rumble_);
  return r;
}

}  // namespace engine
