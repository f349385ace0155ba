/*
 * Turns the fault counts of a drive into stars and a sentence for the player. Judge takes the loss
 * from StarsLost, then builds its list of phrases separately from the same counts. Nothing is kept
 * between calls, so equal faults give an equal verdict.
 */
#include "game/verdict/verdict.hpp"

#include <algorithm>
#include <vector>

namespace verdict {
namespace {

// "a hard stop" or "3 hard stops".
std::string Count(int n, const char* one, const char* many) {
  return n == 1 ? std::string(one) : std::to_string(n) + " " + many;
}

}  // namespace

// Adding kJoltsPerStar - 1 before dividing rounds up: 0 jolts cost 0, 1 to 3 cost 1, and 4 cost 2.
// The result can exceed kMaxStars; Judge clamps it.
int StarsLost(const RideFaults& f) {
  const int jolts = f.jolts();
  return f.collisions + f.red_lights + f.doors_rolling +
         (jolts + kJoltsPerStar - 1) / kJoltsPerStar;
}

Verdict Judge(const RideFaults& f) {
  Verdict v;
  v.stars = std::clamp(kMaxStars - StarsLost(f), kMinStars, kMaxStars);

  // Worst first: what cost a star on its own, then the jolts.
  std::vector<std::string> minded;
  if (f.collisions > 0) minded.push_back(Count(f.collisions, "a collision", "collisions"));
  if (f.red_lights > 0) minded.push_back(Count(f.red_lights, "a red light", "red lights"));
  if (f.doors_rolling > 0)
    minded.push_back(f.doors_rolling == 1 ? std::string("doors opened while rolling")
                                          : "doors opened while rolling " +
                                                std::to_string(f.doors_rolling) + " times");
  if (f.hard_stops > 0) minded.push_back(Count(f.hard_stops, "a hard stop", "hard stops"));
  if (f.jerky_starts > 0) minded.push_back(Count(f.jerky_starts, "a jerky start", "jerky starts"));
  if (f.sharp_corners > 0)
    minded.push_back(Count(f.sharp_corners, "a sharp corner", "sharp corners"));

  if (minded.empty()) {
    v.line = "A smooth ride: the passengers loved it.";
    return v;
  }
  // Must be worked out before the resize, which drops the kinds beyond the limit.
  const bool more = minded.size() > static_cast<std::size_t>(kKindsNamed);
  if (more) minded.resize(kKindsNamed);
  v.line = "Riders minded ";
  for (std::size_t i = 0; i < minded.size(); ++i) {
    // "and" joins the last two phrases only when the list is complete; a cut list keeps commas
    // because " and more." closes it.
    if (i > 0) v.line += (i + 1 == minded.size() && !more) ? " and " : ", ";
    v.line += minded[i];
  }
  v.line += more ? " and more." : ".";
  return v;
}

}  // namespace verdict
