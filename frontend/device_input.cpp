#include "frontend/device_input.hpp"

#include <algorithm>

#include "frontend/window.hpp"

namespace frontend {

void DeviceInput::open() {
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_SENSOR) != 0) return;
  for (int i = 0; i < SDL_NumJoysticks() && !controller_; ++i)
    if (SDL_IsGameController(i)) controller_ = SDL_GameControllerOpen(i);
  for (int i = 0; i < SDL_NumSensors() && !accelerometer_; ++i)
    if (SDL_SensorGetDeviceType(i) == SDL_SENSOR_ACCEL) accelerometer_ = SDL_SensorOpen(i);
}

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
  const auto high = static_cast<Uint16>(s * s * 65535.0f);
  const auto ms = static_cast<Uint32>(std::clamp(seconds, 0.0f, 2.0f) * 1000.0f);
  SDL_GameControllerRumble(controller_, low, high, ms);
}

void DeviceInput::key(SDL_Keycode k, bool down) {
  switch (k) {
    case SDLK_b:
      horn_key_ = down;
      break;
    case SDLK_UP:
    case SDLK_w:
      keys_.up = down;
      break;
    case SDLK_DOWN:
    case SDLK_s:
      keys_.down = down;
      break;
    case SDLK_LEFT:
    case SDLK_a:
      keys_.left = down;
      break;
    case SDLK_RIGHT:
    case SDLK_d:
      keys_.right = down;
      break;
    case SDLK_SPACE:
      keys_.brake = down;
      break;
    default:
      break;
  }
}

void DeviceInput::key_pressed(SDL_Keycode k, engine::Input& input) {
  if (k == SDLK_e || k == SDLK_RETURN) {
    tap(input, opt_.door_button);
  } else if (k == SDLK_l || k == SDLK_h) {
    tap(input, opt_.lights_button);
  } else if (k == SDLK_c) {
    tap(input, opt_.camera_button);
  } else if (k == SDLK_p) {
    press(input, opt_.pause_key);
  } else if (k == SDLK_q) {
    press(input, opt_.indicator_left_key);
  } else if (k == SDLK_r) {
    press(input, opt_.indicator_right_key);
  } else if (k == SDLK_x) {
    press(input, opt_.hazard_key);
  }
}

void DeviceInput::pad_event(const SDL_Event& e, engine::Input& input) {
  switch (e.type) {
    case SDL_CONTROLLERDEVICEADDED:
      if (!controller_) controller_ = SDL_GameControllerOpen(e.cdevice.which);
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      if (controller_ && SDL_GameControllerGetJoystick(controller_) &&
          SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller_)) == e.cdevice.which) {
        SDL_GameControllerClose(controller_);
        controller_ = nullptr;
      }
      break;
    case SDL_CONTROLLERBUTTONDOWN:
      switch (e.cbutton.button) {
        case SDL_CONTROLLER_BUTTON_A:
          tap(input, opt_.door_button);
          break;
        case SDL_CONTROLLER_BUTTON_Y:
          tap(input, opt_.lights_button);
          break;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
          tap(input, opt_.camera_button);
          break;
        case SDL_CONTROLLER_BUTTON_B:
        case SDL_CONTROLLER_BUTTON_BACK:
          input.press_back();
          break;
        case SDL_CONTROLLER_BUTTON_START:
          tap(input, opt_.pause_button);
          break;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
          press(input, opt_.indicator_left_key);
          break;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
          press(input, opt_.indicator_right_key);
          break;
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
          press(input, opt_.hazard_key);
          break;
        default:
          break;
      }
      break;
    default:
      break;
  }
}

void DeviceInput::read_pad() {
  if (!controller_) {
    pad_ = GamepadState{};
    horn_pad_ = false;
    return;
  }
  horn_pad_ = SDL_GameControllerGetButton(controller_, SDL_CONTROLLER_BUTTON_X) != 0;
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
  const float target = (keys_.right ? 1.0f : 0.0f) - (keys_.left ? 1.0f : 0.0f);
  key_steer_ = ease_steer(key_steer_, target, dt);
  on_screen_.update(dt);
  for (OnScreenControls::Signal s : on_screen_.take_signal_presses())
    press(input, s == OnScreenControls::Signal::IndicatorLeft    ? opt_.indicator_left_key
                 : s == OnScreenControls::Signal::IndicatorRight ? opt_.indicator_right_key
                                                                 : opt_.hazard_key);
  if (horn_key_ || horn_pad_ || on_screen_.horn_held()) press(input, opt_.horn_key);
  read_tilt();
  // The automated driver's hands are on the wheel: the devices keep off it.
  if (opt_.driver_drives) return;
  input.set_tilt(tilt_);
  input.set_drive(scripted ? *scripted : combine_drive(keys_, key_steer_, pad_, on_screen_.axes()));
}

}  // namespace frontend
