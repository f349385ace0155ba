#pragma once
// The game window: opens an SDL2 window with an OpenGL ES 3.0 context and
// runs the game in it. The game's logic runs in fixed ticks of 1/60 s of real
// time (engine::TickClock), so it plays the same on every display and as a
// headless run does; each display frame: events, then for every tick due
// device input into the engine's input and one runtime step, then sound, then
// the scene and its UI drawn once (device_input.hpp turns the devices into
// the engine's input, ScriptPlayer plays a script, window_stats.hpp reports
// the run). With vsync the swap paces the frames;
// without it (refused, or off) drawing is capped at the display's refresh
// rate.
//
// Controls: the runtime's key bindings say what each key and pad button
// does (by default arrows or WASD drive, down brakes and backs up from a
// stop, space is the handbrake; the game adds its own actions). Escape is
// the back key, and cancels a "press a key" capture; F11 or Alt+Enter
// toggles fullscreen. The mouse and touch work the UI buttons. A gamepad:
// left stick steers, right trigger drives, left trigger brakes, B or Back
// the back key, other buttons as the bindings say; it rumbles when the
// game asks (engine::Input::rumble) and the pad can. In mobile mode (the
// vehicle package's setting, or `mobile`) the on-screen wheel or left/right
// buttons and the pedals drive, and buttons above the pedals work the
// indicators, hazard lights and horn; tilt steers with the device's
// accelerometer, else the gamepad's stick, else the arrow keys. Losing the
// window's focus during play taps the pause button.

#include <functional>
#include <string>

namespace engine {
class Runtime;
}

namespace frontend {

struct WindowOptions {
  // The runtime to run, scenes registered and preferences opened. Required.
  engine::Runtime* runtime = nullptr;
  // Loaded when the runtime has no scene yet (nor one pending).
  std::string first_scene = "NewMenu";

  int width = 1280, height = 720;
  bool fullscreen = false;
  // On-screen driving controls even on a desktop.
  bool mobile = false;
  bool vsync = true;
  // Draws as fast as it can: no vsync, no cap (for measuring).
  bool uncapped = false;
  // Draws at most this many frames a second instead of at the display's
  // refresh rate, vsync off (0: the display's rate).
  double frame_rate = 0.0;
  bool mute = false;

  // Renders `frames` frames, writes the last one to this PNG and returns.
  std::string screenshot;
  // Frames to run before returning (0: until the player quits).
  int frames = 0;
  // Seconds of real time each display frame counts for; 0 means the clock's,
  // except that a screenshot run counts 1/60 s (one tick) per frame so its
  // picture is reproducible.
  double fixed_step = 0.0;

  // Scripted input, for screenshots and tests: "TICK:ACTION[:ARG];...", e.g.
  // "10:tap:Play;40:drive:0,1,0;200:drive:0,0,1;230:back;250:click:640,360".
  std::string script;
  // Called before every tick's step with the tick's number, from 0 (an
  // automated driver can drive through the runtime's input here).
  std::function<void(engine::Runtime&, int tick)> before_tick;
  // An automated driver holds the drive axes: the keyboard, gamepad, tilt
  // and on-screen controls leave them alone.
  bool driver_drives = false;

  // Where sounds and fonts are; empty finds the shipped assets folder.
  std::string assets_dir;
  // Prints what was drawn when the loop ends: frames drawn and ticks run,
  // the frame rate and how it was paced, start-up time and peak memory (so
  // does the environment variable KERBSIDE_WINDOW_STATS).
  bool stats = false;
  // The game's button the window taps when it loses the focus during play
  // (empty: none). What keys and pad buttons do is the runtime's key
  // bindings'.
  std::string pause_button;
  // The input keys of the vehicle's signals that the on-screen buttons
  // press (their keyboard keys and pad buttons are the key bindings'): the
  // indicator and hazard keys once per press, the horn key every tick it is
  // held.
  std::string indicator_left_key;
  std::string indicator_right_key;
  std::string hazard_key;
  std::string horn_key;
  // The vehicle's indicator lamps, for the on-screen buttons to show: asked
  // every frame; unset shows them dark.
  std::function<void(bool& left_lit, bool& right_lit)> lamps;
};

// Exit codes besides 0 (done) and 1 (failure).
inline constexpr int kNoDisplay = 3;  // no window can be shown here

// Runs the game in a window until it quits, the window closes or the frame
// count is reached. Returns kNoDisplay, having changed nothing, when no
// display is available (the caller can fall back to a headless run).
int run_window(const WindowOptions& options);

}  // namespace frontend
