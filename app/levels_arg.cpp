/*
 * Turns a level list such as "1-3,7" into the 0-based indices 0, 1, 2, 6. It cuts the text at
 * commas, reads each part as a number or a range, and stops at the first bad part with a reason. A
 * successful result is strictly rising and never empty.
 */
#include <cctype>

#include "app/options.hpp"
#include "game/content/content.hpp"

namespace app {

std::optional<std::vector<int>> parse_levels(const std::string& text, std::string* error) {
  auto fail = [&](const std::string& why) -> std::optional<std::vector<int>> {
    if (error) *error = why;
    return std::nullopt;
  };
  auto number = [](const std::string& s, int& out) {
    // Three digits at most keeps std::stoi from overflowing and throwing.
    if (s.empty() || s.size() > 3) return false;
    for (char c : s)
      if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    out = std::stoi(s);
    return true;
  };
  const std::string all = "1-" + std::to_string(content::kLevelCount);
  std::vector<int> out;
  int last = 0;
  std::size_t start = 0;
  // With <=, a trailing comma still yields one last empty part, so "1," is refused.
  while (start <= text.size()) {
    const std::size_t comma = text.find(',', start);
    const std::string part =
        text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    int lo = 0, hi = 0;
    const std::size_t dash = part.find('-');
    if (dash == std::string::npos) {
      if (!number(part, lo)) return fail("\"" + part + "\" is not a level number");
      hi = lo;
    } else if (!number(part.substr(0, dash), lo) || !number(part.substr(dash + 1), hi)) {
      return fail("\"" + part + "\" is not a range of levels like " + all);
    }
    if (lo < 1 || hi > content::kLevelCount || lo > hi)
      return fail("levels run from 1 to " + std::to_string(content::kLevelCount) + ", \"" + part +
                  "\" does not");
    // The driver plays forward through the unlocks, so the list must rise.
    if (lo <= last) return fail("levels must be listed in rising order, each once");
    for (int l = lo; l <= hi; ++l) out.push_back(l - 1);
    // Carries over to the next part: after "1-3", last is 3, so a following "3" is refused.
    last = hi;
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

}  // namespace app
