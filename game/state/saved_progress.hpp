#pragma once
// What the game remembers between runs: one 32-bit integer per key in the
// preferences store, 0 when absent. The key names are case-sensitive and
// shared by the menu, the gameplay controller and the dialogs; so are the two
// rules that shape stored values (the coin floor and the level unlock).

#include <cstdint>
#include <string>

#include "engine/core/prefs_store.hpp"
#include "game/content/content.hpp"

namespace saved_progress {

// The player's coin balance.
inline constexpr const char* kUserEarning = "UserEarning";
// 0-based index of the highest unlocked level; kLevelCount once the last is
// finished.
inline constexpr const char* kLevelLocked = "LevelLocked";
// Garage index of the bus last confirmed in the garage.
inline constexpr const char* kSelectedBus = "SelectedBus";
// Driving controls: 0 on-screen buttons, 1 steering wheel, 2 tilt.
inline constexpr const char* kControllerType = "ControllerType";
// First-run marker: 0 never initialised, anything else initialised.
inline constexpr const char* kFirstRunMarker = "IAmRunningFirstTime";
inline constexpr std::int32_t kFirstRunMarkerValue = 6676;

// Rewarded-video hand-over: the outcome of the last video and what it pays.
inline constexpr const char* kRewardVideo = "rewardvdo";
inline constexpr const char* kFillFuel = "fillfuel";
inline constexpr const char* kRepairBus = "repairbus";

// The best stars the riders gave a level, 1 to 3; 0 (absent) while it was
// never finished. One key per 0-based level index: "BestStars0" ..
// "BestStars14".
inline constexpr const char* kBestStarsPrefix = "BestStars";
inline constexpr std::int32_t kMaxStars = 3;

// Coins at the first run and the least the menu ever shows.
inline constexpr std::int32_t kCoinFloor = 1000;
// Levels the game has (the content holds one file each); the unlock counter
// never goes past this value.
inline constexpr std::int32_t kLevelCount = content::kLevelCount;
// Buses in the garage.
inline constexpr int kBusCount = 6;

// "KivBus1" for garage index 0 .. "KivBus6" for index 5: the garage entry,
// the bus's saved key (1 locked, 0 owned) and its template name.
std::string BusName(int garage_index);

// Adds (or with a negative amount subtracts) coins, clamped to the 32-bit
// range instead of wrapping; returns the new balance.
std::int32_t AddCoins(engine::PrefsStore& prefs, std::int64_t amount);

// Menu start: a balance of 999 or less (negative too) becomes 1000. Returns
// whether it wrote.
bool ApplyCoinFloor(engine::PrefsStore& prefs);

// A level with 0-based index `finished` has been completed: unlock the next
// one if it was the newest unlocked level. Replays unlock nothing, and the
// counter stops at kLevelCount. Returns whether it wrote.
bool UnlockAfter(engine::PrefsStore& prefs, std::int32_t finished);

// Makes every level up to 0-based index `level` playable, as for a player who
// got that far (a run of the automated driver that starts later in the
// game). Never locks a level; an index past the last counts as the last.
// Returns whether it wrote.
bool UnlockThrough(engine::PrefsStore& prefs, std::int32_t level);

// The key holding a level's best stars.
std::string BestStarsKey(std::int32_t level);
// The best stars stored for a level, 0 when never finished; a stored value
// out of 0..3 (a damaged store) reads as 0.
std::int32_t BestStars(const engine::PrefsStore& prefs, std::int32_t level);
// A level was finished with `stars`: kept only when better than the stored
// best. Stars outside 1..3 and levels outside the game are refused. Returns
// whether it wrote.
bool RecordStars(engine::PrefsStore& prefs, std::int32_t level, std::int32_t stars);

// Whether a level index may be played under a stored unlock counter.
bool IsLevelUnlocked(std::int32_t level_locked, std::int32_t level);

}  // namespace saved_progress
