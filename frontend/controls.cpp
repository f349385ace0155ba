/*
 * Merges key, stick, trigger and touch state into one set of drive axes, and draws the touch
 * controls. pointer_down() claims a touch by storing its id with a part in owners_; the moves,
 * releases, axes and highlights all work from that map. The wheel also keeps an angle of its own,
 * which update() brings back to centre once no finger holds it. Signal presses wait in a queue
 * until taken. Touch points are in the fixed kCanvas layout, which is mapped to pixels just for
 * drawing.
 */
#include "frontend/controls.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <tuple>

namespace frontend {

float dead_zone(float value, float zone) {
  const float a = std::abs(value);
  if (a <= zone) return 0.0f;
  // Measured from the edge of the zone, so the output starts at 0 without a jump: with zone 0.2,
  // -0.6 gives -(0.4 / 0.8) = -0.5.
  return std::copysign(std::min(1.0f, (a - zone) / (1.0f - zone)), value);
}

float scale_steer(float steer, float sensitivity) {
  // A negative sensitivity counts as 0, which means no steering. Above 1, full lock comes early:
  // 0.5 at 2.5 gives 1.25, held to 1.
  return std::clamp(steer * std::max(0.0f, sensitivity), -1.0f, 1.0f);
}

float ease_steer(float current, float target, double dt) {
  // Full lock in a quarter second, back to centre faster.
  const float rate = (target == 0.0f || target * current < 0.0f) ? 8.0f : 4.0f;
  const float step = rate * static_cast<float>(std::max(0.0, dt));
  // The min and max stop the step at the target, so a long frame cannot overshoot: from 0.9
  // towards 1 with a step of 0.2 it lands on 1.
  return current < target ? std::min(target, current + step) : std::max(target, current - step);
}

engine::DriveAxes combine_drive(const KeyboardState& keys, float keyboard_steer,
                                const GamepadState& pad, const engine::DriveAxes& on_screen) {
  engine::DriveAxes a;
  // Compares size but returns the signed value. On a tie the first argument wins, so a full left
  // key beats a full right stick.
  auto strongest = [](float x, float y) { return std::abs(x) >= std::abs(y) ? x : y; };
  a.steer = std::clamp(
      strongest(strongest(keyboard_steer, pad.connected ? pad.stick_x : 0.0f), on_screen.steer),
      -1.0f, 1.0f);
  a.throttle =
      std::max({keys.up ? 1.0f : 0.0f, pad.connected ? pad.throttle : 0.0f, on_screen.throttle});
  a.brake = std::max({keys.down ? 1.0f : 0.0f, pad.connected ? pad.brake : 0.0f, on_screen.brake,
                      on_screen.reverse});
  // Any one handbrake is enough and forces full braking, whatever the brake inputs say; the
  // throttle is left as it was.
  if (keys.brake || (pad.connected && pad.handbrake) || on_screen.handbrake) {
    a.brake = 1.0f;
    a.handbrake = true;
  }
  return a;
}

void OnScreenControls::set_mode(OnScreenMode mode) {
  // Setting the same mode again must not drop the fingers that are down.
  if (mode == mode_) return;
  mode_ = mode;
  release_all();
}

// The loop relies on the order of Part: values from IndicatorLeft on are signal buttons, those
// before it driving controls. A new part has to go on the matching side.
void OnScreenControls::set_enabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  // The driving controls let go; a finger on a signal button keeps it.
  for (auto it = owners_.begin(); it != owners_.end();)
    it = it->second >= Part::IndicatorLeft ? std::next(it) : owners_.erase(it);
}

std::vector<OnScreenControls::Signal> OnScreenControls::take_signal_presses() {
  std::vector<Signal> out;
  // The swap leaves the queue empty, so each press is handed out once.
  out.swap(presses_);
  return out;
}

bool OnScreenControls::horn_held() const {
  return mode_ != OnScreenMode::Off && held(Part::Horn);
}

// Fingers still on the screen lose their part and are ignored until they press again. The wheel
// angle stays, and update() eases it back.
void OnScreenControls::release_all() {
  owners_.clear();
  presses_.clear();
}

namespace {
bool in_circle(glm::vec2 p, glm::vec2 c, float r) {
  return glm::length(p - c) <= r;
}
bool in_box(glm::vec2 p, glm::vec2 c, glm::vec2 half) {
  return std::abs(p.x - c.x) <= half.x && std::abs(p.y - c.y) <= half.y;
}
float angle_of(glm::vec2 p, glm::vec2 c) {
  // Clockwise from up, degrees: turning the wheel right increases it.
  return glm::degrees(std::atan2(p.x - c.x, p.y - c.y));
}
}  // namespace

bool OnScreenControls::pointer_down(int id, glm::vec2 p) {
  if (mode_ == OnScreenMode::Off) return false;
  // Checked before enabled_, so the signals also work while driving is off. The touch radius of
  // 39.6 is a little larger than the drawn 36, and with centres 85 apart the circles still do not
  // meet.
  for (auto [part, centre] : {std::pair{Part::IndicatorLeft, kIndicatorLeftCentre},
                              std::pair{Part::Hazard, kHazardCentre},
                              std::pair{Part::IndicatorRight, kIndicatorRightCentre},
                              std::pair{Part::Horn, kHornCentre}}) {
    if (!in_circle(p, centre, kSignalRadius * 1.1f)) continue;
    owners_[id] = part;
    if (part == Part::IndicatorLeft) presses_.push_back(Signal::IndicatorLeft);
    if (part == Part::IndicatorRight) presses_.push_back(Signal::IndicatorRight);
    if (part == Part::Hazard) presses_.push_back(Signal::Hazard);
    return true;
  }
  if (!enabled_) return false;
  Part part;
  if (in_box(p, kGasCentre, kPedalHalf)) {
    part = Part::Gas;
  } else if (in_box(p, kBrakeCentre, kPedalHalf)) {
    part = Part::Brake;
  } else if (mode_ == OnScreenMode::Wheel && in_circle(p, kWheelCentre, kWheelRadius * 1.15f)) {
    part = Part::Wheel;
    // Remembers where the finger and the wheel were, so that taking hold does not turn the wheel.
    grab_angle_ = angle_of(p, kWheelCentre);
    grab_wheel_ = wheel_;
  } else if (mode_ == OnScreenMode::Buttons && in_circle(p, kLeftCentre, kButtonRadius)) {
    part = Part::Left;
  } else if (mode_ == OnScreenMode::Buttons && in_circle(p, kRightCentre, kButtonRadius)) {
    part = Part::Right;
  } else {
    return false;
  }
  owners_[id] = part;
  return true;
}

bool OnScreenControls::pointer_move(int id, glm::vec2 p) {
  const auto it = owners_.find(id);
  if (it == owners_.end()) return false;
  // Close to the hub a tiny move would swing the angle wildly, so the wheel stays still there; the
  // touch is still reported as taken.
  if (it->second == Part::Wheel && glm::length(p - kWheelCentre) > 12.0f) {
    // The angle jumps by 360 straight below the hub, so the difference is brought back within half
    // a turn: from 170 to -175 gives -345, which becomes 15.
    float delta = angle_of(p, kWheelCentre) - grab_angle_;
    while (delta > 180.0f) delta -= 360.0f;
    while (delta < -180.0f) delta += 360.0f;
    // Follow the finger round, one half turn at a time.
    wheel_ = std::clamp(grab_wheel_ + delta, -kWheelMaxDegrees, kWheelMaxDegrees);
    // Measuring afresh from each move lets a drag add up past half a turn. At the end stop it also
    // means the wheel answers at once when the finger turns back.
    grab_wheel_ = wheel_;
    grab_angle_ = angle_of(p, kWheelCentre);
  }
  return true;
}

bool OnScreenControls::pointer_up(int id) {
  return owners_.erase(id) != 0;
}

bool OnScreenControls::held(Part part) const {
  // Two fingers may own the same part; it stays held until both are lifted.
  return std::any_of(owners_.begin(), owners_.end(),
                     [part](const auto& o) { return o.second == part; });
}

void OnScreenControls::update(double dt) {
  if (!held(Part::Wheel)) {
    const float step = kWheelReturnDegreesPerSecond * static_cast<float>(std::max(0.0, dt));
    // Stops at zero instead of swinging past it. From full lock, 150 degrees at 360 a second, the
    // return takes about 0.42 s.
    wheel_ = wheel_ > 0.0f ? std::max(0.0f, wheel_ - step) : std::min(0.0f, wheel_ + step);
  }
}

// Left and right together cancel out to 0. In Tilt mode steer stays 0 here, while the pedals still
// work.
engine::DriveAxes OnScreenControls::axes() const {
  engine::DriveAxes a;
  if (mode_ == OnScreenMode::Off) return a;
  if (mode_ == OnScreenMode::Wheel) a.steer = wheel_ / kWheelMaxDegrees;
  if (mode_ == OnScreenMode::Buttons)
    a.steer = (held(Part::Right) ? 1.0f : 0.0f) - (held(Part::Left) ? 1.0f : 0.0f);
  a.throttle = held(Part::Gas) ? 1.0f : 0.0f;
  a.brake = held(Part::Brake) ? 1.0f : 0.0f;
  return a;
}

void OnScreenControls::draw(UiBatch& batch, glm::vec2 drawable) const {
  if (mode_ == OnScreenMode::Off) return;
  const CanvasMapping map = CanvasMapping::fit(kCanvas, drawable);
  auto box = [&](glm::vec2 c, glm::vec2 half) {
    return std::pair{map.to_pixels(c - half), map.to_pixels(c + half)};
  };
  const float fade = enabled_ ? 1.0f : 0.3f;
  const glm::vec4 idle(1.0f, 1.0f, 1.0f, 0.55f * fade), active(1.0f, 0.85f, 0.3f, 0.85f),
      back(0.0f, 0.0f, 0.0f, 0.3f * fade);
  // Null when there is no such sprite; that piece is then left out of the picture, but touches on
  // it still count.
  const Sprite* circle = batch.find_sprite("circle");
  auto icon = [&](const char* name, glm::vec2 c, glm::vec2 half, const glm::vec4& color) {
    if (const Sprite* s = batch.find_sprite(name)) {
      const auto [a, b] = box(c, half);
      batch.sprite(*s, a, b, color, map.scale);
    }
  };
  if (mode_ == OnScreenMode::Wheel) {
    if (circle) {
      const auto [a, b] = box(kWheelCentre, glm::vec2(kWheelRadius));
      batch.sprite(*circle, a, b, back, map.scale);
    }
    if (const Sprite* wheel = batch.find_sprite("wheel"))
      batch.rotated(*wheel, map.to_pixels(kWheelCentre), glm::vec2(kWheelRadius * map.scale),
                    glm::radians(wheel_), held(Part::Wheel) ? active : idle);
  } else if (mode_ == OnScreenMode::Buttons) {
    for (auto [part, centre, name] : {std::tuple{Part::Left, kLeftCentre, "arrow_left"},
                                      std::tuple{Part::Right, kRightCentre, "arrow_right"}}) {
      if (circle) {
        const auto [a, b] = box(centre, glm::vec2(kButtonRadius));
        batch.sprite(*circle, a, b, back, map.scale);
      }
      icon(name, centre, glm::vec2(kButtonRadius * 0.6f), held(part) ? active : idle);
    }
  } else if (mode_ == OnScreenMode::Tilt) {
    icon("phone", kWheelCentre, glm::vec2(50.0f), glm::vec4(1.0f, 1.0f, 1.0f, 0.35f * fade));
  }
  draw_signals(batch, map);
  const Sprite* pedal = batch.find_sprite("pedal");
  if (pedal) {
    for (auto [part, centre, tint] :
         {std::tuple{Part::Gas, kGasCentre, glm::vec3(0.55f, 0.95f, 0.55f)},
          std::tuple{Part::Brake, kBrakeCentre, glm::vec3(1.0f, 0.55f, 0.5f)}}) {
      const auto [a, b] = box(centre, kPedalHalf);
      batch.sprite(*pedal, a, b, held(part) ? glm::vec4(tint, 0.95f) : glm::vec4(tint, 0.6f * fade),
                   map.scale);
    }
  }
}

void OnScreenControls::draw_signals(UiBatch& batch, const CanvasMapping& map) const {
  const Sprite* circle = batch.find_sprite("circle");
  // These colours take no fade, unlike the driving controls, because the signals keep working
  // while those are disabled.
  const glm::vec4 back(0.0f, 0.0f, 0.0f, 0.35f), idle(1.0f, 1.0f, 1.0f, 0.6f),
      pressed(1.0f, 0.85f, 0.3f, 0.9f), amber(1.0f, 0.62f, 0.08f, 1.0f);
  auto icon = [&](const char* name, glm::vec2 c, glm::vec2 half, const glm::vec4& color) {
    if (const Sprite* s = batch.find_sprite(name))
      batch.sprite(*s, map.to_pixels(c - half), map.to_pixels(c + half), color, map.scale);
  };
  for (auto [part, centre, name, lit] :
       {std::tuple{Part::IndicatorLeft, kIndicatorLeftCentre, "arrow_left", lamp_left_},
        std::tuple{Part::Hazard, kHazardCentre, "", lamp_left_ && lamp_right_},
        std::tuple{Part::IndicatorRight, kIndicatorRightCentre, "arrow_right", lamp_right_},
        std::tuple{Part::Horn, kHornCentre, "horn", false}}) {
    const glm::vec2 r(kSignalRadius);
    if (circle)
      batch.sprite(*circle, map.to_pixels(centre - r), map.to_pixels(centre + r), back, map.scale);
    // A lit lamp wins over a held button, so a finger on the indicator does not hide its flashing.
    const glm::vec4 color = lit ? amber : held(part) ? pressed : idle;
    if (part == Part::Hazard) {
      // Both ways at once: the hazard lights flash both sides.
      const glm::vec2 half = r * 0.34f, apart(r.x * 0.33f, 0.0f);
      icon("arrow_left", centre - apart, half, color);
      icon("arrow_right", centre + apart, half, color);
    } else {
      icon(name, centre, r * 0.62f, color);
    }
  }
}

}  // namespace frontend
