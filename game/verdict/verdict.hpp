#pragma once
// The passengers' verdict on a drive: what they minded, counted while the
// bus drove the level, turned into one to three stars and a line that says
// what cost them.
//
// Riders forgive little: a collision, a red light run or doors opened while
// the bus still rolled each cost a star. Jolts (a hard stop, a jerky start,
// a corner taken too sharply) are smaller things; every three of them, or
// part of three, cost a star together. Nobody gets fewer than one star for a
// level they finished.

#include <cstdint>
#include <string>

namespace verdict {

struct RideFaults {
  int hard_stops = 0;     // braking beyond the comfortable limit
  int jerky_starts = 0;   // accelerating beyond it
  int sharp_corners = 0;  // cornering beyond the lateral limit
  int collisions = 0;     // pedestrians and traffic struck while moving
  int doors_rolling = 0;  // doors opened before the bus had stopped
  int red_lights = 0;     // crossings entered against a red light

  int jolts() const { return hard_stops + jerky_starts + sharp_corners; }
  bool operator==(const RideFaults&) const = default;
};

struct Verdict {
  std::int32_t stars = 3;  // 1..3
  std::string line;        // what cost them, or praise for a clean drive
};

inline constexpr std::int32_t kMaxStars = 3;
inline constexpr std::int32_t kMinStars = 1;
// Jolts that together cost one star.
inline constexpr int kJoltsPerStar = 3;
// Kinds of fault the line names before it says "and more".
inline constexpr int kKindsNamed = 3;

// Stars the faults cost, before the floor of one star is applied.
int StarsLost(const RideFaults& faults);
Verdict Judge(const RideFaults& faults);

}  // namespace verdict
