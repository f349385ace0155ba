#pragma once
// The values of "rewardvdo" (the keys themselves are saved_progress's).

#include "game/state/saved_progress.hpp"

namespace reward_keys {
inline constexpr const char* kRewardVideo = saved_progress::kRewardVideo;
inline constexpr const char* kFillFuel = saved_progress::kFillFuel;
inline constexpr const char* kRepairBus = saved_progress::kRepairBus;

inline constexpr int kIdle = 0;
// A rewarded video was watched to the end.
inline constexpr int kWatched = 1;
// No video could be shown, or it failed.
inline constexpr int kNotShown = 2;
}  // namespace reward_keys
