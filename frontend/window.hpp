#pragma once
// The game window: opens an SDL2 window with an OpenGL ES 3.0 context and
// runs the game in it. Each frame: device input into the engine's input,
// one runtime step, sound, then the scene and its UI drawn.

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
  bool mute = false;

  // Renders `frames` frames, writes the last one to this PNG and returns.
  std::string screenshot;
  // Frames to run before returning (0: until the player quits).
  int frames = 0;
  // Seconds of game time per frame; 0 means real time, except that a
  // screenshot run steps 1/60 s per frame so its picture is reproducible.
  double fixed_step = 0.0;

  // Scripted input, for screenshots and tests: "FRAME:ACTION[:ARG];...", e.g.
  // "10:tap:Play;40:drive:0,1,0;200:drive:0,0,1;230:back;250:click:640,360".
  std::string script;
  // Called before every frame's step with the frame number (an automated
  // driver can drive through the runtime's input here).
  std::function<void(engine::Runtime&, int frame)> before_frame;

  // Where sounds and fonts are; empty finds the shipped assets folder.
  std::string assets_dir;
  // Prints frame rate, start-up time and peak memory when the loop ends.
  bool stats = false;
  // The HUD button tapped when the window loses focus during play.
  std::string pause_button = "Pause";
};

// Exit codes besides 0 (done) and 1 (failure).
inline constexpr int kNoDisplay = 3;  // no window can be shown here

// Runs the game in a window until it quits, the window closes or the frame
// count is reached. Returns kNoDisplay, having changed nothing, when no
// display is available (the caller can fall back to a headless run).
int run_window(const WindowOptions& options);

}  // namespace frontend
