// The game state's first-use values and the rules for saved progress.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "engine/core/prefs_store.hpp"
#include "game/state/game_manager.hpp"
#include "game/state/saved_progress.hpp"

namespace {

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

// No other test of this program touches the game state, so this is the first
// access of the process.
TEST(GameManager, FirstAccessYieldsTheInitialValuesAndStaysTheSameObject) {
  GameManager& g = GameManager::Instance();
  // Compares addresses, not contents: both calls must give the one shared object.
  EXPECT_EQ(&g, &GameManager::Instance());
  EXPECT_EQ(g.totalMissions, 15);
  EXPECT_EQ(g.mission_no, 0);
  EXPECT_EQ(g.bus_name, "KivBus1");
  EXPECT_EQ(g.mission_end_time, "");
  EXPECT_EQ(g.destination_scene_name, "Level1");
  EXPECT_EQ(g.mission_minutes, 2);
  EXPECT_EQ(g.mission_seconds, 30);
  EXPECT_TRUE(g.isFirstTimeGamePlay);
  EXPECT_FALSE(g.is_continuou || g.isToBusUnLock || g.fromFuelStation || g.isHowToPlay ||
               g.isForGarage);
  EXPECT_EQ(g.unlockBusIndex, 0);
  EXPECT_TRUE(g.bus_stops.empty());
}

// Every field is first moved off its initial value, so a reset that forgot one would leave a value
// the checks below reject. GoogleTest runs the tests of a suite in the order they are defined
// unless told to shuffle, which keeps these changes behind the first-access test.
TEST(GameManager, ResetBringsBackEveryInitialValueOnTheSameObject) {
  GameManager& g = GameManager::Instance();
  g.totalMissions = 3;
  g.mission_reward = 400;
  g.mission_end_time.assign(1, 'x');  // not = "x": GCC 12 warns on it falsely (-Wrestrict)
  g.mission_no = 14;
  g.bus_number = 5;
  g.destination_scene_name = "Elsewhere";
  g.is_continuou = true;
  g.bus_name = "KivBus6";
  g.current_bus_index = 4;
  g.mission_minutes = 9;
  g.mission_seconds = 9;
  g.isFirstTimeGamePlay = false;
  g.controllerType = 2;
  g.isToBusUnLock = true;
  g.unlockBusIndex = 3;
  g.fromFuelStation = true;
  g.isHowToPlay = true;
  g.bus_stops.resize(2);
  g.isForGarage = true;
  GameManager::ResetToInitialValues();
  // The reset has to happen in place: g was taken before it, and the checks below read the new
  // values through that same reference.
  EXPECT_EQ(&g, &GameManager::Instance());
  EXPECT_EQ(g.totalMissions, 15);
  EXPECT_EQ(g.mission_reward, 0);
  EXPECT_EQ(g.mission_end_time, "");
  EXPECT_EQ(g.mission_no, 0);
  EXPECT_EQ(g.bus_number, 0);
  EXPECT_EQ(g.destination_scene_name, "Level1");
  EXPECT_EQ(g.bus_name, "KivBus1");
  EXPECT_EQ(g.current_bus_index, 0);
  EXPECT_EQ(g.mission_minutes, 2);
  EXPECT_EQ(g.mission_seconds, 30);
  EXPECT_TRUE(g.isFirstTimeGamePlay);
  EXPECT_EQ(g.controllerType, 0);
  EXPECT_EQ(g.unlockBusIndex, 0);
  EXPECT_FALSE(g.is_continuou || g.isToBusUnLock || g.fromFuelStation || g.isHowToPlay ||
               g.isForGarage);
  EXPECT_TRUE(g.bus_stops.empty());
}

// The floor is 1000: 999 is raised to it, while 1000 itself is left alone and reported as no
// write. An absent balance and a negative one are both topped up to 1000, not increased by 1000.
TEST(SavedProgress, CoinFloorRaisesLowBalancesOnly) {
  struct Case {
    std::optional<std::int32_t> stored;
    std::int32_t after;
    bool writes;
  };
  const Case cases[] = {
      {std::nullopt, 1000, true}, {999, 1000, true},   {-40, 1000, true},   {kMin, 1000, true},
      {1000, 1000, false},        {1001, 1001, false}, {kMax, kMax, false},
  };
  for (const Case& c : cases) {
    // The -1 merely labels the absent case in a failure message; it is not stored.
    SCOPED_TRACE(c.stored.value_or(-1));
    engine::MemoryPrefs prefs;
    // With no stored value the key stays absent, which is not the same case as a stored 0.
    if (c.stored) prefs.set_int(saved_progress::kUserEarning, *c.stored);
    EXPECT_EQ(saved_progress::ApplyCoinFloor(prefs), c.writes);
    EXPECT_EQ(prefs.get_int(saved_progress::kUserEarning), c.after);
  }
}

// The counter moves by one step at most and stops at 15. With the counter at 2, finishing level 5
// gives 3 and not 6; with it at 4, replaying level 3 changes nothing.
TEST(SavedProgress, FinishingTheNewestLevelUnlocksTheNext) {
  struct Case {
    std::int32_t level_locked;
    std::int32_t finished;
    std::int32_t after;
  };
  const Case cases[] = {
      {0, 0, 1},    {3, 3, 4},    {4, 3, 4},     // a replay unlocks nothing
      {2, 5, 3},                                 // ahead of the counter: still one step
      {14, 14, 15}, {15, 14, 15}, {15, 15, 15},  // nothing past the last level
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.level_locked) + " " + std::to_string(c.finished));
    engine::MemoryPrefs prefs;
    prefs.set_int(saved_progress::kLevelLocked, c.level_locked);
    // The expected result is derived from the case: the call returns true exactly when the counter
    // changed.
    EXPECT_EQ(saved_progress::UnlockAfter(prefs, c.finished), c.after != c.level_locked);
    EXPECT_EQ(prefs.get_int(saved_progress::kLevelLocked), c.after);
  }
}

TEST(SavedProgress, LevelsUpToTheCounterArePlayable) {
  struct Case {
    std::int32_t level_locked;
    std::int32_t level;
    bool playable;
  };
  // Levels count from 0, so 14 is the last one: a counter of 15 opens level 14 but no level 15. A
  // negative counter still leaves level 0 open, and a negative level is not playable whatever the
  // counter.
  const Case cases[] = {{0, 0, true},   {0, 1, false},   {7, 7, true},  {7, 8, false},
                        {15, 14, true}, {15, 15, false}, {-3, 0, true}, {3, -1, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(saved_progress::IsLevelUnlocked(c.level_locked, c.level), c.playable)
        << c.level_locked << " " << c.level;
  }
}

// The counter is raised to the given level, not one past it, and is never lowered. The target is
// capped at the last level, so 40 gives 14, yet a counter that already stands at 15 stays there. A
// target of 0 or less writes nothing, even over a counter of -3, because level 0 is open anyway.
TEST(SavedProgress, ARunThatStartsLaterUnlocksThroughItsLevelAndNeverRelocks) {
  struct Case {
    std::int32_t level_locked;
    std::int32_t through;
    std::int32_t after;
  };
  const Case cases[] = {
      {0, 6, 6},   {2, 4, 4},    {9, 4, 9},  // more unlocked already: left alone
      {0, 0, 0},   {-3, 0, -3},              // level 1 is always open
      {0, 14, 14}, {15, 14, 15}, {0, 40, 14}, {0, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.level_locked) + " through " + std::to_string(c.through));
    engine::MemoryPrefs prefs;
    prefs.set_int(saved_progress::kLevelLocked, c.level_locked);
    EXPECT_EQ(saved_progress::UnlockThrough(prefs, c.through), c.after != c.level_locked);
    EXPECT_EQ(prefs.get_int(saved_progress::kLevelLocked), c.after);
    // Checks what the counter is for: each level up to the target must be playable. The bound
    // stops at the last level for a target of 40, and for -1 the loop does not run.
    for (std::int32_t l = 0; l <= std::min(c.through, saved_progress::kLevelCount - 1); ++l)
      EXPECT_TRUE(saved_progress::IsLevelUnlocked(c.after, l)) << l;
  }
}

// A sum outside the 32-bit range stops at its end instead of wrapping: kMax - 10 plus 100 gives
// kMax. Going below zero is allowed, so 1000 less 1500 is -500.
TEST(SavedProgress, CoinArithmeticSaturates) {
  struct Case {
    std::int32_t balance;
    std::int64_t amount;
    std::int32_t after;
  };
  // The last amount is widened to 64 bits before it is multiplied, as four times kMax would
  // overflow a 32-bit integer.
  const Case cases[] = {{1000, 250, 1250},
                        {1000, -1500, -500},
                        {kMax - 10, 100, kMax},
                        {kMin + 5, -100, kMin},
                        {kMax, std::int64_t{kMax} * 4, kMax}};
  for (const Case& c : cases) {
    engine::MemoryPrefs prefs;
    prefs.set_int(saved_progress::kUserEarning, c.balance);
    EXPECT_EQ(saved_progress::AddCoins(prefs, c.amount), c.after);
    EXPECT_EQ(prefs.get_int(saved_progress::kUserEarning), c.after);
  }
}

TEST(SavedProgress, BusNamesFollowTheGarageIndex) {
  // The index counts from 0 and the names from 1.
  EXPECT_EQ(saved_progress::BusName(0), "KivBus1");
  EXPECT_EQ(saved_progress::BusName(5), "KivBus6");
}

}  // namespace
