/*
 * Works out where a passenger boards and leaves from fixed rules on the 0-based level and
 * passenger index, giving names in the form LevelStop::instance_name builds.
 */
#include "game/content/level_table.hpp"

namespace content {
namespace {
constexpr const char* kStopA = "StopA(Clone)";
constexpr const char* kStopB = "StopB(Clone)";
constexpr const char* kStopD = "NewStopD(Clone)";
constexpr const char* kStopE = "NewStopE(Clone)";
constexpr const char* kStopF = "NewStopF(Clone)";
}  // namespace

std::optional<AssignedStops> assigned_stops(int level, int i) {
  if (level < 0 || level > 14 || i < 0) return std::nullopt;
  if (level <= 4) return AssignedStops{kStopA, kStopB};
  if (level <= 9) {
    // The later passengers wait at D; on level 6 from index 2, elsewhere from 3.
    const int first_at_d = level == 6 ? 2 : 3;
    return AssignedStops{i < first_at_d ? kStopA : kStopD, kStopB};
  }
  // On levels 10 to 14 passengers 0 and 1 ride D to B, 2 rides D to E, and 3 to 5 ride F to B.
  if (i <= 1) return AssignedStops{kStopD, kStopB};
  if (i == 2) return AssignedStops{kStopD, kStopE};
  if (i <= 5) return AssignedStops{kStopF, kStopB};
  return std::nullopt;
}

}  // namespace content
