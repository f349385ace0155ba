/*
 * Reads and writes the saved integers through the store the caller passes in, and keeps no state
 * of its own. The level rules share one test, IsLevelUnlocked, or the same counter it reads.
 */
#include "game/state/saved_progress.hpp"

#include <algorithm>

namespace saved_progress {

std::string BusName(int garage_index) {
  return "KivBus" + std::to_string(garage_index + 1);
}

std::int32_t AddCoins(engine::PrefsStore& prefs, std::int64_t amount) {
  // Spending more than the balance leaves it negative; ApplyCoinFloor is what lifts it again.
  const std::int32_t balance = engine::saturating_add(prefs.get_int(kUserEarning), amount);
  prefs.set_int(kUserEarning, balance);
  return balance;
}

bool ApplyCoinFloor(engine::PrefsStore& prefs) {
  if (prefs.get_int(kUserEarning) >= kCoinFloor) return false;
  prefs.set_int(kUserEarning, kCoinFloor);
  return true;
}

bool UnlockAfter(engine::PrefsStore& prefs, std::int32_t finished) {
  const std::int32_t unlocked = prefs.get_int(kLevelLocked);
  // With the counter at 4, finishing 4 makes it 5 and finishing 2 changes nothing. Once it equals
  // kLevelCount, no index passes both tests.
  if (finished >= kLevelCount || finished < unlocked) return false;
  prefs.set_int(kLevelLocked, engine::saturating_add(unlocked, 1));
  return true;
}

bool UnlockThrough(engine::PrefsStore& prefs, std::int32_t level) {
  level = std::min(level, kLevelCount - 1);
  // A level at or below the counter is already unlocked, so the write can only raise it.
  if (IsLevelUnlocked(prefs.get_int(kLevelLocked), level) || level < 0) return false;
  prefs.set_int(kLevelLocked, level);
  return true;
}

std::string BestStarsKey(std::int32_t level) {
  return kBestStarsPrefix + std::to_string(level);
}

std::int32_t BestStars(const engine::PrefsStore& prefs, std::int32_t level) {
  const std::int32_t stored = prefs.get_int(BestStarsKey(level));
  return stored >= 0 && stored <= kMaxStars ? stored : 0;
}

bool RecordStars(engine::PrefsStore& prefs, std::int32_t level, std::int32_t stars) {
  if (level < 0 || level >= kLevelCount || stars < 1 || stars > kMaxStars) return false;
  // A damaged value such as 9 reads as 0 here, so the next valid result replaces it.
  if (stars <= BestStars(prefs, level)) return false;
  prefs.set_int(BestStarsKey(level), stars);
  return true;
}

bool IsLevelUnlocked(std::int32_t level_locked, std::int32_t level) {
  // Level 0 is playable whatever the counter holds, even a negative value.
  return level >= 0 && level < kLevelCount && (level == 0 || level <= level_locked);
}

}  // namespace saved_progress
