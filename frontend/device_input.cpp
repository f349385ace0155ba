/*
 * Turns keyboard, gamepad and sensor state into calls on engine::Input. Between ticks, events only
 * update state or fire one-shot actions: key() records what is held, while key_pressed() and
 * pad_event() act at once. feed() then runs once per tick: it polls the pad, eases the keyboard
 * steering, presses the held input keys, works out the tilt and finally writes the axes. That
 * order matters, because the tilt falls back on the pad and keyboard values refreshed just before
 * it.
 */
#include "frontend/device_input.hpp"

#include <algorithm>

#include "engine/core/runtime.hpp"
#include "frontend/window.hpp"
#include "packages/vehicle/controls.hpp"

namespace frontend {

namespace {
// B, Back and the right shoulder have no case and give None: pad_event() handles the first two
// before any binding lookup, and read_pad() reads the shoulder as the handbrake.
engine::PadButton pad_button(Uint8 button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A:
      return engine::PadButton::A;
    case SDL_CONTROLLER_BUTTON_X:
      return engine::PadButton::X;
    case SDL_CONTROLLER_BUTTON_Y:
      return engine::PadButton::Y;
    case SDL_CONTROLLER_BUTTON_START:
      return engine::PadButton::Start;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
      return engine::PadButton::LeftShoulder;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
      return engine::PadButton::DpadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
      return engine::PadButton::DpadDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      return engine::PadButton::DpadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      return engine::PadButton::DpadRight;
    default:
      return engine::PadButton::None;
  }
}

// Inverts pad_button() by searching it, so the two mappings cannot drift apart. None has to be
// excluded because several SDL buttons map to it; otherwise the search would return B, the first
// of them.
SDL_GameControllerButton sdl_button(engine::PadButton button) {
  for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b)
    if (button != engine::PadButton::None && pad_button(static_cast<Uint8>(b)) == button)
      return static_cast<SDL_GameControllerButton>(b);
  return SDL_CONTROLLER_BUTTON_INVALID;
}
}  // namespace

void DeviceInput::open() {
  // On failure both handles stay null, which the other methods treat as having no device.
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_SENSOR) != 0) return;
  // A device that fails to open leaves the handle null, so the search moves on to the next one.
  for (int i = 0; i < SDL_NumJoysticks() && !controller_; ++i)
    if (SDL_IsGameController(i)) controller_ = SDL_GameControllerOpen(i);
  for (int i = 0; i < SDL_NumSensors() && !accelerometer_; ++i)
    if (SDL_SensorGetDeviceType(i) == SDL_SENSOR_ACCEL) accelerometer_ = SDL_SensorOpen(i);
}

// Clearing the handles makes a second call harmless, which matters because the destructor calls
// this again after an explicit close().
void DeviceInput::close() {
  if (controller_) SDL_GameControllerClose(controller_);
  if (accelerometer_) SDL_SensorClose(accelerometer_);
  controller_ = nullptr;
  accelerometer_ = nullptr;
}

void DeviceInput::tap(engine::Input& input, const std::string& button) const {
  if (!button.empty()) input.tap(button);
}

void DeviceInput::press(engine::Input& input, const std::string& key) {
  if (!key.empty()) input.press_key(key);
}

void DeviceInput::rumble(float strength, float seconds) {
  if (!controller_ || !SDL_GameControllerHasRumble(controller_)) return;
  const float s = std::clamp(strength, 0.0f, 1.0f);
  // The heavy motor carries the knock, the light one its edge.
  const auto low = static_cast<Uint16>(s * 65535.0f);
  // Squaring makes the light motor fade faster: a strength of 0.5 gives 32767 on the heavy motor
  // and 16383 on the light one.
  const auto high = static_cast<Uint16>(s * s * 65535.0f);
  // Clamping comes before the cast because a negative float has no defined unsigned value. 0.25 s
  // becomes 250 ms, and anything above 2 s becomes 2000 ms.
  const auto ms = static_cast<Uint32>(std::clamp(seconds, 0.0f, 2.0f) * 1000.0f);
  SDL_GameControllerRumble(controller_, low, high, ms);
}

void DeviceInput::key(SDL_Keycode k, bool down, const engine::KeyBindings& bindings) {
  // One key may drive several actions. Tap and Press are passed over here because key_pressed()
  // performs them.
  for (const engine::KeyAction* a : bindings.bound_to(k)) switch (a->effect) {
      case engine::KeyEffect::SteerLeft:
        keys_.left = down;
        break;
      case engine::KeyEffect::SteerRight:
        keys_.right = down;
        break;
      case engine::KeyEffect::Throttle:
        keys_.up = down;
        break;
      case engine::KeyEffect::Brake:
        keys_.down = down;
        break;
      case engine::KeyEffect::Handbrake:
        keys_.brake = down;
        break;
      case engine::KeyEffect::Hold:
        if (down)
          held_keys_.insert(a->target);
        else
          held_keys_.erase(a->target);
        break;
      case engine::KeyEffect::Tap:
      case engine::KeyEffect::Press:
        break;
    }
}

void DeviceInput::release_keys() {
  // key_steer_ is not reset: with both steering flags clear, the next feed() eases it towards 0
  // instead of snapping the wheel.
  keys_ = KeyboardState{};
  held_keys_.clear();
}

void DeviceInput::act(const engine::KeyAction& a, engine::Input& input) const {
  if (a.effect == engine::KeyEffect::Tap)
    tap(input, a.target);
  else if (a.effect == engine::KeyEffect::Press)
    press(input, a.target);
}

void DeviceInput::key_pressed(SDL_Keycode k, const engine::KeyBindings& bindings,
                              engine::Input& input) {
  for (const engine::KeyAction* a : bindings.bound_to(k)) act(*a, input);
}

void DeviceInput::pad_event(const SDL_Event& e, const engine::KeyBindings& bindings,
                            engine::Input& input) {
  switch (e.type) {
    case SDL_CONTROLLERDEVICEADDED:
      // For this event `which` is a device index, as SDL_GameControllerOpen expects. A second pad
      // is ignored while one is open.
      if (!controller_) controller_ = SDL_GameControllerOpen(e.cdevice.which);
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      // Here `which` is an instance id, not an index, so it is compared with the open pad's own
      // id. Unplugging another pad changes nothing.
      if (controller_ && SDL_GameControllerGetJoystick(controller_) &&
          SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller_)) == e.cdevice.which) {
        SDL_GameControllerClose(controller_);
        controller_ = nullptr;
      }
      break;
    case SDL_CONTROLLERBUTTONDOWN:
      if (e.cbutton.button == SDL_CONTROLLER_BUTTON_B ||
          e.cbutton.button == SDL_CONTROLLER_BUTTON_BACK) {
        input.press_back();
        break;
      }
      for (const engine::KeyAction* a : bindings.on_pad(pad_button(e.cbutton.button)))
        act(*a, input);
      break;
    default:
      break;
  }
}

void DeviceInput::read_pad() {
  // Rebuilt from the buttons' current state each tick, so no release event is needed, and an
  // unplugged pad lets go of its keys.
  held_pad_.clear();
  if (!controller_) {
    pad_ = GamepadState{};
    return;
  }
  // Pad buttons held for an action that lasts as long as they are (the horn).
  if (opt_.runtime)
    for (const engine::KeyAction& a : opt_.runtime->key_bindings().actions())
      if (a.effect == engine::KeyEffect::Hold && a.pad_button != engine::PadButton::None &&
          SDL_GameControllerGetButton(controller_, sdl_button(a.pad_button)) != 0)
        held_pad_.insert(a.target);
  // SDL's sticks span -32768 to 32767, so full left comes out a hair beyond -1. Triggers span 0 to
  // 1.
  auto axis = [&](SDL_GameControllerAxis a) {
    return static_cast<float>(SDL_GameControllerGetAxis(controller_, a)) / 32767.0f;
  };
  pad_.connected = true;
  pad_.stick_x = dead_zone(axis(SDL_CONTROLLER_AXIS_LEFTX), 0.15f);
  pad_.throttle = dead_zone(axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT), 0.05f);
  pad_.brake = dead_zone(axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT), 0.05f);
  pad_.handbrake =
      SDL_GameControllerGetButton(controller_, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER) != 0;
}

void DeviceInput::read_tilt() {
  // The device's accelerometer, else the gamepad's stick, else the keyboard
  // (so tilt steering can be tried on a desktop).
  if (accelerometer_) {
    float g[3] = {0, 0, 0};
    // Half of gravity is full lock, a tilt of about 30 degrees: a reading near 2.45 gives -0.5. If
    // the read fails, tilt_ keeps its last value.
    if (SDL_SensorGetData(accelerometer_, g, 3) == 0)
      tilt_ = std::clamp(g[0] / -(SDL_STANDARD_GRAVITY * 0.5f), -1.0f, 1.0f);
  } else if (pad_.connected) {
    tilt_ = pad_.stick_x;
  } else {
    tilt_ = key_steer_;
  }
}

void DeviceInput::feed(double dt, engine::Input& input,
                       const std::optional<engine::DriveAxes>& scripted) {
  read_pad();
  // Left and right held together cancel to 0.
  const float target = (keys_.right ? 1.0f : 0.0f) - (keys_.left ? 1.0f : 0.0f);
  key_steer_ = ease_steer(key_steer_, target, dt);
  on_screen_.update(dt);
  for (OnScreenControls::Signal s : on_screen_.take_signal_presses())
    press(input, s == OnScreenControls::Signal::IndicatorLeft    ? opt_.indicator_left_key
                 : s == OnScreenControls::Signal::IndicatorRight ? opt_.indicator_right_key
                                                                 : opt_.hazard_key);
  // Held keys and pad buttons press their input key every tick.
  for (const std::string& k : held_keys_) press(input, k);
  // A key held on both keyboard and pad is pressed once per tick, not twice; the on-screen horn
  // below follows the same rule.
  for (const std::string& k : held_pad_)
    if (!held_keys_.count(k)) press(input, k);
  if (on_screen_.horn_held() && !held_keys_.count(opt_.horn_key) && !held_pad_.count(opt_.horn_key))
    press(input, opt_.horn_key);
  read_tilt();
  // The automated driver's hands are on the wheel: the devices keep off it.
  if (opt_.driver_drives) return;
  input.set_tilt(tilt_);
  if (scripted) {
    input.set_drive(*scripted);
    return;
  }
  engine::DriveAxes axes = combine_drive(keys_, key_steer_, pad_, on_screen_.axes());
  // Sensitivity scales the combined steering, so every device is affected alike, while scripted
  // axes have already returned unscaled.
  axes.steer = scale_steer(axes.steer, vehicle::ControlsSettings::instance().steering_sensitivity);
  input.set_drive(axes);
}

}  // namespace frontend
