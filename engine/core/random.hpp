#pragma once
// One seeded generator for the whole game, so a run replays exactly.

#include <cstdint>
#include <random>

namespace engine {

class Random {
 public:
  explicit Random(std::uint64_t seed = 1) : gen_(seed) {}
  void seed(std::uint64_t seed) { gen_.seed(seed); }

  // Integer in [lo, hi). Returns lo when the range is empty.
  int range(int lo, int hi) {
    if (hi <= lo) return lo;
    const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(hi) - lo);
    const std::uint64_t draw = static_cast<std::uint32_t>(gen_());
    return static_cast<int>(lo + static_cast<std::int64_t>((draw * span) >> 32));
  }
  // Float in [lo, hi).
  float range(float lo, float hi) { return lo + (hi - lo) * value(); }
  // Float in [0, 1).
  float value() {
    return static_cast<float>(static_cast<std::uint32_t>(gen_()) >> 8) / 16777216.0f;
  }

 private:
  std::mt19937 gen_;
};

}  // namespace engine
