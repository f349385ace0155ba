#pragma once
// The preferences keys of the rewarded-video hand-over and the values of
// "rewardvdo".

namespace reward_keys {
inline constexpr const char* kRewardVideo = "rewardvdo";
inline constexpr const char* kFillFuel = "fillfuel";
inline constexpr const char* kRepairBus = "repairbus";

inline constexpr int kIdle = 0;
// A rewarded video was watched to the end.
inline constexpr int kWatched = 1;
// No video could be shown, or it failed.
inline constexpr int kNotShown = 2;
}  // namespace reward_keys
