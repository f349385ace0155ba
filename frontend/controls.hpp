#pragma once
// Device input turned into the engine's vehicle controls: keyboard, gamepad
// and, in mobile mode, the on-screen controls (left/right buttons or a
// steering wheel to drag, with pedals; tilt steers with the device or the
// gamepad). Pure logic: the window feeds it events and reads the axes.

#include <map>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/input.hpp"
#include "frontend/ui_batch.hpp"

namespace frontend {

struct KeyboardState {
  bool up = false, down = false, left = false, right = false, brake = false;
};

struct GamepadState {
  bool connected = false;
  float stick_x = 0.0f;   // -1 left .. 1 right
  float throttle = 0.0f;  // right trigger 0..1
  float brake = 0.0f;     // left trigger 0..1
  bool handbrake = false;
};

// One set of axes from every source: the strongest steer, throttle and
// brake win. Pulling back is the brake; the vehicle backs up when the brake
// is held at a standstill. The handbrake also brakes fully.
engine::DriveAxes combine_drive(const KeyboardState& keys, float keyboard_steer,
                                const GamepadState& pad, const engine::DriveAxes& on_screen);

// Keyboard steering eases in and back to centre instead of jumping.
float ease_steer(float current, float target, double dt);

// The player's steering sensitivity on the devices' steer: 1 as it is,
// below softer (less lock for the same stick or key), above sharper.
float scale_steer(float steer, float sensitivity);

// Dead zone with the rest of the range rescaled to 0..1.
float dead_zone(float value, float zone);

enum class OnScreenMode { Off, Buttons, Wheel, Tilt };

class OnScreenControls {
 public:
  static constexpr float kWheelMaxDegrees = 150.0f;
  static constexpr float kWheelReturnDegreesPerSecond = 360.0f;
  // Layout in its own 1280x720 canvas.
  static constexpr glm::vec2 kCanvas{1280.0f, 720.0f};
  // Low enough to stay clear of the game's minimap above it.
  static constexpr glm::vec2 kWheelCentre{170.0f, 140.0f};
  static constexpr float kWheelRadius = 120.0f;
  static constexpr glm::vec2 kLeftCentre{110.0f, 110.0f}, kRightCentre{290.0f, 110.0f};
  static constexpr float kButtonRadius = 75.0f;
  static constexpr glm::vec2 kGasCentre{1180.0f, 130.0f}, kBrakeCentre{1040.0f, 110.0f};
  static constexpr glm::vec2 kPedalHalf{55.0f, 85.0f};
  // The signal buttons, a row over the game's door button (which comes up
  // above the pedals at a stop) and under its headlights and pause
  // buttons: the horn, then the left indicator, hazard lights, right
  // indicator.
  static constexpr glm::vec2 kHornCentre{960.0f, 430.0f};
  static constexpr glm::vec2 kIndicatorLeftCentre{1045.0f, 430.0f};
  static constexpr glm::vec2 kHazardCentre{1130.0f, 430.0f};
  static constexpr glm::vec2 kIndicatorRightCentre{1215.0f, 430.0f};
  static constexpr float kSignalRadius = 36.0f;

  void set_mode(OnScreenMode mode);
  OnScreenMode mode() const { return mode_; }
  bool visible() const { return mode_ != OnScreenMode::Off; }
  // While the vehicle cannot be driven (parked at a stop) the controls stay
  // in place but dimmed, and leave every touch to the game.
  void set_enabled(bool enabled);
  bool enabled() const { return enabled_; }

  // Pointer positions in the controls' canvas. pointer_down returns whether
  // a control took the pointer; moves and ups of taken pointers only.
  bool pointer_down(int id, glm::vec2 p);
  bool pointer_move(int id, glm::vec2 p);
  bool pointer_up(int id);
  bool owns(int id) const { return owners_.count(id) != 0; }
  void release_all();

  void update(double dt);
  engine::DriveAxes axes() const;

  // The signal buttons work whenever the controls show, a parked bus
  // included (it indicates to pull out). A press of an indicator or the
  // hazard button is taken once; the horn sounds while held.
  enum class Signal { IndicatorLeft, IndicatorRight, Hazard };
  std::vector<Signal> take_signal_presses();
  bool horn_held() const;
  // How the indicators and hazard buttons show the bus's lamps (lit, or
  // armed but dark between flashes), told by the window.
  void set_lamps(bool left_on, bool right_on) { lamp_left_ = left_on, lamp_right_ = right_on; }
  float wheel_degrees() const { return wheel_; }

  void draw(UiBatch& batch, glm::vec2 drawable) const;

 private:
  enum class Part { Left, Right, Wheel, Gas, Brake, IndicatorLeft, IndicatorRight, Hazard, Horn };
  void draw_signals(UiBatch& batch, const CanvasMapping& map) const;
  bool held(Part part) const;
  OnScreenMode mode_ = OnScreenMode::Off;
  bool enabled_ = true;
  std::map<int, Part> owners_;
  float wheel_ = 0.0f;  // degrees, + is right
  float grab_angle_ = 0.0f, grab_wheel_ = 0.0f;
  std::vector<Signal> presses_;
  bool lamp_left_ = false, lamp_right_ = false;
};

}  // namespace frontend
