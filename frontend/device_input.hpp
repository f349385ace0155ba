#pragma once
// The player's devices turned into the engine's input: the keyboard, a
// gamepad, the accelerometer (tilt) and the on-screen controls fill the
// drive axes; their buttons tap the game's HUD buttons, named in the
// window's options. The window hands it SDL's events and asks it for the
// drive before every game tick.

#include <optional>
#include <string>

#include <SDL.h>

#include "engine/core/input.hpp"
#include "frontend/controls.hpp"

namespace frontend {

struct WindowOptions;

class DeviceInput {
 public:
  explicit DeviceInput(const WindowOptions& options) : opt_(options) {}
  ~DeviceInput() { close(); }
  DeviceInput(const DeviceInput&) = delete;
  DeviceInput& operator=(const DeviceInput&) = delete;

  // The first gamepad and accelerometer there are.
  void open();
  void close();

  // A driving key held or let go (arrows, WASD, space).
  void key(SDL_Keycode key, bool down);
  // A key pressed (no repeat) that taps a HUD button or presses an input
  // key: E or Enter the door, L or H the headlights, C the camera, P the
  // pause key, Q and R the indicators, X the hazard lights.
  void key_pressed(SDL_Keycode key, engine::Input& input);
  // Gamepads coming and going, and their buttons.
  void pad_event(const SDL_Event& event, engine::Input& input);

  // The drive axes and tilt for the coming tick. A scripted drive, when
  // there is one, stands in for the devices; an automated driver's run
  // (driver_drives) leaves the axes to it.
  void feed(double dt, engine::Input& input, const std::optional<engine::DriveAxes>& scripted);

  // A jolt felt through the gamepad, where it can rumble.
  void rumble(float strength, float seconds);

  OnScreenControls& on_screen() { return on_screen_; }
  const OnScreenControls& on_screen() const { return on_screen_; }

 private:
  void tap(engine::Input& input, const std::string& button) const;
  static void press(engine::Input& input, const std::string& key);
  void read_pad();
  void read_tilt();

  const WindowOptions& opt_;
  KeyboardState keys_;
  float key_steer_ = 0.0f;
  GamepadState pad_;
  bool horn_key_ = false, horn_pad_ = false;
  SDL_GameController* controller_ = nullptr;
  SDL_Sensor* accelerometer_ = nullptr;
  float tilt_ = 0.0f;
  OnScreenControls on_screen_;
};

}  // namespace frontend
