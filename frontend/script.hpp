#pragma once
// Scripted input for reproducible screenshots and render tests.

#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/input.hpp"

namespace frontend {

struct ScriptStep {
  enum class Kind { Tap, Back, Drive, Click, Key } kind = Kind::Tap;
  int tick = 0;             // the game tick (1/60 s) it happens at
  std::string name;         // Tap, Key
  engine::DriveAxes drive;  // Drive: held from this tick on
  glm::vec2 point{0.0f};    // Click, in canvas pixels
};

// Parses "TICK:ACTION[:ARG];..." (see WindowOptions::script). Returns the
// steps sorted by tick, or nothing with a message in `error`.
std::optional<std::vector<ScriptStep>> parse_script(const std::string& text, std::string* error);

// Plays a script into the engine's input, tick by tick.
class ScriptPlayer {
 public:
  // Takes the script's steps; false, with a message in `error`, when the
  // text does not parse.
  bool load(const std::string& text, std::string* error);
  // Every step due by this tick: taps, keys, the back key and clicks go
  // into the input; a drive is held from then on.
  void play(int tick, engine::Input& input);
  // The drive the script holds, if it has given one.
  const std::optional<engine::DriveAxes>& drive() const { return drive_; }

 private:
  std::vector<ScriptStep> steps_;
  std::size_t next_ = 0;
  std::optional<engine::DriveAxes> drive_;
};

}  // namespace frontend
