/*
 * Publishes the pending input as the current frame's: one-shot events are swapped over and
 * emptied, while drive axes and tilt persist until set again.
 */
#include "engine/core/input.hpp"

#include <algorithm>

namespace engine {

void Input::sample() {
  back_ = pending_back_;
  pending_back_ = false;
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

}  // namespace engine
