// The mission's arithmetic on its own: the countdown, the fuel burn and the
// health bar's share, case by case.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "game/mission/mission_rules.hpp"

namespace {

using mission_rules::Clock;

// A Clock is minutes, seconds and the time they count from; the value shown is seconds - (now -
// origin). From {2, 30, 100}, time 110 shows 30 - 10 = 20. At 130 it reaches 0 with minutes left,
// so the clock becomes {1, 59, 130}. An overshoot is not carried over: at 133 it still shows 59,
// counted from 133. With no minutes left the clock stays as it was and the value may go negative,
// 20 - 50 = -30.
TEST(MissionRules, TheClockCountsDownAndStartsEachMinuteAt59) {
  struct Case {
    const char* name;
    Clock clock;
    std::int32_t now;
    bool running;
    std::int32_t shown;
    Clock after;
  };
  const Case cases[] = {
      {"seconds left in the minute", {2, 30, 100}, 110, true, 20, {2, 30, 100}},
      {"the last second of a minute", {2, 30, 100}, 129, true, 1, {2, 30, 100}},
      {"a minute runs out", {2, 30, 100}, 130, true, 59, {1, 59, 130}},
      {"a long frame past the minute", {2, 30, 100}, 133, true, 59, {1, 59, 133}},
      {"the last minute's seconds", {0, 20, 100}, 105, true, 15, {0, 20, 100}},
      {"time is up", {0, 20, 100}, 120, false, 0, {0, 20, 100}},
      {"long past the end", {0, 20, 100}, 150, false, -30, {0, 20, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto tick = mission_rules::TickClock(c.clock, c.now);
    EXPECT_EQ(tick.running, c.running);
    EXPECT_EQ(tick.shown, c.shown);
    EXPECT_EQ(tick.clock.minutes, c.after.minutes);
    EXPECT_EQ(tick.clock.seconds, c.after.seconds);
    EXPECT_EQ(tick.clock.origin, c.after.origin);
  }
}

// Values 0 to 9 get a leading zero, so 7 reads 07. The warning holds at exactly ten seconds of
// minute 0, not through the seconds after it.
TEST(MissionRules, TheClockReadsInTwoDigitsAndWarnsAtTenSecondsOfTheLastMinute) {
  struct Case {
    std::int32_t value;
    const char* prefix;
  };
  for (const Case& c : {Case{0, "0"}, Case{7, "0"}, Case{9, "0"}, Case{10, ""}, Case{59, ""}})
    EXPECT_EQ(mission_rules::TwoDigitPrefix(c.value), c.prefix) << c.value;
  EXPECT_TRUE(mission_rules::TimeWarning(0, 10));
  EXPECT_FALSE(mission_rules::TimeWarning(1, 10));
  EXPECT_FALSE(mission_rules::TimeWarning(0, 11));
  EXPECT_FALSE(mission_rules::TimeWarning(0, 9));
}

// The burning cases follow speed * rate / 1000: 20 m/s at rate 5 gives 0.1. No value at all,
// rather than zero, means nothing is burnt.
TEST(MissionRules, FuelBurnsWithSpeedAndRateButNotAtACrawl) {
  struct Case {
    float speed;
    std::int32_t rate;
    std::optional<float> burn;
  };
  const Case cases[] = {
      {0.0f, 2, std::nullopt},   {4.0f, 2, std::nullopt},  // at or under 5 mm a frame
      {10.0f, 2, 0.02f},         {20.0f, 2, 0.04f},       {20.0f, 5, 0.1f},
      {-30.0f, 2, std::nullopt},  // a speed is never negative; nothing comes of one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.speed) + " m/s at rate " + std::to_string(c.rate));
    const auto burn = mission_rules::FrameBurn(c.speed, c.rate);
    // ASSERT ends the test on a mismatch, so c.burn surely has a value where it is dereferenced
    // below.
    ASSERT_EQ(burn.has_value(), c.burn.has_value());
    if (burn) {
      EXPECT_FLOAT_EQ(*burn, *c.burn);
    }
  }
  // The limit itself is not low: only amounts under 30 are.
  EXPECT_TRUE(mission_rules::LowFuel(29.9f));
  EXPECT_FALSE(mission_rules::LowFuel(30.0f));
  EXPECT_FLOAT_EQ(mission_rules::TankFill(45.0f), 0.45f);
}

// The fill is health / 100 held within 0 and 1, so 40 gives 0.4, -25 gives 0 and 130 gives 1.
TEST(MissionRules, TheHealthBarShowsAShareOfFullHealthWithinItsEnds) {
  struct Case {
    float health;
    float fill;
  };
  for (const Case& c : {Case{100, 1.0f}, Case{40, 0.4f}, Case{15, 0.15f}, Case{0, 0.0f},
                        Case{-25, 0.0f}, Case{130, 1.0f}})
    EXPECT_FLOAT_EQ(mission_rules::HealthFill(c.health), c.fill) << c.health;
}

}  // namespace
