/*
 * Adds in 64 bits and clamps the sum to the 32-bit range, so 2147483647 plus 1 stays 2147483647
 * instead of turning negative.
 */
#include "engine/core/prefs_store.hpp"

#include <limits>

namespace engine {

std::int32_t saturating_add(std::int32_t a, std::int64_t b) {
  const std::int64_t sum = static_cast<std::int64_t>(a) + b;
  if (sum > std::numeric_limits<std::int32_t>::max())
    return std::numeric_limits<std::int32_t>::max();
  if (sum < std::numeric_limits<std::int32_t>::min())
    return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(sum);
}

}  // namespace engine
