#pragma once
// Which stop each passenger boards at and leaves at, by level and passenger
// index. The route set-up assigns these names to the passengers whatever the
// level file says, so the content has to agree with them.

#include <optional>
#include <string>

namespace content {

struct AssignedStops {
  std::string pickStop;
  std::string dropStop;
};

// nullopt when the set-up leaves the passenger's stops as the scene set them
// (passengers from index 6 on levels 10 to 14, and every level outside 0-14).
std::optional<AssignedStops> assigned_stops(int level_index, int passenger_index);

}  // namespace content
