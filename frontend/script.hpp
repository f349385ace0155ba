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

}  // namespace frontend
