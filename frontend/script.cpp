/*
 * Turns a one-line text script into timed input and feeds it to the engine. parse_script cuts the
 * text into items, checks each one and returns the steps in tick order, or gives up at the first
 * bad item. ScriptPlayer keeps those steps with a cursor, and play() moves the cursor past the
 * steps that have come due. Load a script before playing it, and play with rising ticks, since the
 * cursor does not go back.
 */
#include "frontend/script.hpp"

#include <algorithm>
#include <charconv>
#include <sstream>

namespace frontend {
namespace {

// Empty parts in the middle are kept, but nothing follows a final separator: "1,,3" gives three
// parts and "1,2," gives two.
std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string part;
  std::istringstream in(s);
  while (std::getline(in, part, sep)) out.push_back(part);
  return out;
}

// Checking r.ptr against the end makes the whole string count, so "0.5x" and an empty string both
// fail.
bool to_float(const std::string& s, float& out) {
  const char* end = s.data() + s.size();
  const auto r = std::from_chars(s.data(), end, out);
  return r.ec == std::errc() && r.ptr == end;
}

}  // namespace

std::optional<std::vector<ScriptStep>> parse_script(const std::string& text, std::string* error) {
  std::vector<ScriptStep> steps;
  auto fail = [&](const std::string& item,
                  const char* why) -> std::optional<std::vector<ScriptStep>> {
    if (error) *error = "script step \"" + item + "\": " + why;
    return std::nullopt;
  };
  for (const std::string& item : split(text, ';')) {
    if (item.empty()) continue;
    const std::size_t c1 = item.find(':');
    if (c1 == std::string::npos) return fail(item, "expected TICK:ACTION");
    ScriptStep step;
    const std::string tick = item.substr(0, c1);
    const auto r = std::from_chars(tick.data(), tick.data() + tick.size(), step.tick);
    if (r.ec != std::errc() || r.ptr != tick.data() + tick.size() || step.tick < 0)
      return fail(item, "the tick is not a whole number >= 0");
    const std::size_t c2 = item.find(':', c1 + 1);
    // With "120:drive:0,1,0", c1 is 3 and c2 is 9, so the action is the 5 characters from index 4
    // and the argument is the rest. Later colons stay in the argument.
    const std::string action =
        item.substr(c1 + 1, c2 == std::string::npos ? std::string::npos : c2 - c1 - 1);
    const std::string arg = c2 == std::string::npos ? std::string() : item.substr(c2 + 1);
    if (action == "tap" || action == "key") {
      if (arg.empty()) return fail(item, "needs a name");
      step.kind = action == "tap" ? ScriptStep::Kind::Tap : ScriptStep::Kind::Key;
      step.name = arg;
    } else if (action == "back") {
      step.kind = ScriptStep::Kind::Back;
    } else if (action == "drive") {
      const auto v = split(arg, ',');
      float f[3] = {0, 0, 0};
      if (v.size() != 3 || !to_float(v[0], f[0]) || !to_float(v[1], f[1]) || !to_float(v[2], f[2]))
        return fail(item, "drive takes STEER,THROTTLE,BRAKE");
      step.kind = ScriptStep::Kind::Drive;
      // Numbers out of range are pulled in, not refused: a throttle of 2 becomes 1.
      step.drive.steer = std::clamp(f[0], -1.0f, 1.0f);
      step.drive.throttle = std::clamp(f[1], 0.0f, 1.0f);
      step.drive.brake = std::clamp(f[2], 0.0f, 1.0f);
    } else if (action == "click") {
      const auto v = split(arg, ',');
      if (v.size() != 2 || !to_float(v[0], step.point.x) || !to_float(v[1], step.point.y))
        return fail(item, "click takes X,Y in canvas pixels");
      step.kind = ScriptStep::Kind::Click;
    } else {
      return fail(item, "unknown action (tap, back, drive, click, key)");
    }
    steps.push_back(step);
  }
  // The sort must be stable so that steps sharing a tick run in the order they were written.
  std::stable_sort(steps.begin(), steps.end(),
                   [](const ScriptStep& a, const ScriptStep& b) { return a.tick < b.tick; });
  return steps;
}

bool ScriptPlayer::load(const std::string& text, std::string* error) {
  auto steps = parse_script(text, error);
  if (!steps) return false;
  // Reached after a successful parse, so a bad text leaves the steps already loaded and their
  // position as they were.
  steps_ = std::move(*steps);
  next_ = 0;
  return true;
}

void ScriptPlayer::play(int tick, engine::Input& input) {
  // Catches up on skipped ticks: a jump from 10 to 15 plays the steps of 11 to 15 in one call.
  while (next_ < steps_.size() && steps_[next_].tick <= tick) {
    const ScriptStep& s = steps_[next_++];
    switch (s.kind) {
      case ScriptStep::Kind::Tap:
        input.tap(s.name);
        break;
      case ScriptStep::Kind::Key:
        input.press_key(s.name);
        break;
      case ScriptStep::Kind::Back:
        input.press_back();
        break;
      case ScriptStep::Kind::Drive:
        drive_ = s.drive;
        break;
      case ScriptStep::Kind::Click:
        input.push_pointer({engine::PointerEvent::Kind::Down, s.point, 0});
        input.push_pointer({engine::PointerEvent::Kind::Up, s.point, 0});
        break;
    }
  }
}

}  // namespace frontend
