/*
 * Keeps an integer within a range, moves it in steps, and shows it through the bound text and bar.
 */
#include "engine/ui/stepper.hpp"

#include <algorithm>

namespace engine {

void Stepper::set_value(int value) {
  value_ = std::clamp(value, min, std::max(min, max));
  refresh();
}

void Stepper::step_by(int direction) {
  const int hi = std::max(min, max);
  int next = value_ + (direction < 0 ? -step : step);
  // Wrapping lands on the end itself and drops the excess: in 0..10 with step 4, 8 goes to 0.
  if (wrap) {
    if (next > hi) next = min;
    if (next < min) next = hi;
  }
  next = std::clamp(next, min, hi);
  // A step that is clamped back to the same value is not reported to on_change.
  if (next == value_) return;
  value_ = next;
  refresh();
  if (on_change) on_change(value_);
}

std::string Stepper::shown() const {
  const int index = value_ - min;
  if (index >= 0 && static_cast<std::size_t>(index) < names.size())
    return names[static_cast<std::size_t>(index)];
  return std::to_string(value_) + suffix;
}

void Stepper::refresh() {
  if (Text* t = value_text.get()) t->text = shown();
  if (Image* b = bar.get())
    b->set_fill_amount(max > min ? static_cast<float>(value_ - min) / static_cast<float>(max - min)
                                 : 1.0f);
}

}  // namespace engine
