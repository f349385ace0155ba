#pragma once
// The player's devices turned into the engine's input: the keyboard, a
// gamepad, the accelerometer (tilt) and the on-screen controls fill the
// drive axes; keys and pad buttons do what the runtime's key bindings say
// (tap one of the game's buttons, press one of its input keys), the
// on-screen signal buttons press the input keys named in the window's
// options. The window hands it SDL's events and asks it for the
// drive before every game tick.

#include <optional>
#include <set>
#include <string>

#include <SDL.h>

#include "engine/core/input.hpp"
#include "engine/core/key_bindings.hpp"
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

  // A key held or let go: the driving actions and the held input keys (the
  // horn) it is bound to follow it.
  void key(SDL_Keycode key, bool down, const engine::KeyBindings& bindings);
  // Every key let go (a key being rebound must not stay held).
  void release_keys();
  // A key pressed (no repeat): the actions it is bound to that tap a
  // button or press an input key do so.
  void key_pressed(SDL_Keycode key, const engine::KeyBindings& bindings, engine::Input& input);
  // Gamepads coming and going, and their buttons: B and Back are the back
  // key, the others do the action that names them.
  void pad_event(const SDL_Event& event, const engine::KeyBindings& bindings, engine::Input& input);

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
  void act(const engine::KeyAction& action, engine::Input& input) const;
  void read_pad();
  void read_tilt();

  const WindowOptions& opt_;
  KeyboardState keys_;
  float key_steer_ = 0.0f;
  GamepadState pad_;
  // Input keys pressed every tick: held keyboard keys' and pad buttons'.
  std::set<std::string> held_keys_, held_pad_;
  SDL_GameController* controller_ = nullptr;
  SDL_Sensor* accelerometer_ = nullptr;
  float tilt_ = 0.0f;
  OnScreenControls on_screen_;
};

}  // namespace frontend
