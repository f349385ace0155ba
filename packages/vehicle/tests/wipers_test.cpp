#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/game_object.hpp"
#include "engine/core/runtime.hpp"
#include "packages/vehicle/wipers.hpp"

namespace {

using vehicle::Wipers;

class WipersOnABus : public ::testing::Test {
 protected:
  void SetUp() override {
    rt_.register_scene("Road", [](engine::Scene&) {});
    engine::Scene& s = rt_.load_scene_now("Road");
    auto guard = s.building();
    wipers_ = &s.create("Bus").add_component<Wipers>();
  }
  // The blade's angle after each frame for `seconds`.
  std::vector<float> run(double seconds) {
    std::vector<float> out;
    for (double t = 0.0; t < seconds; t += 1.0 / 60.0) {
      rt_.step(1.0 / 60.0);
      out.push_back(wipers_->angle_deg());
    }
    return out;
  }
  // Strokes begun: times the blade leaves its parked end.
  static int strokes(const std::vector<float>& angles) {
    int n = 0;
    for (std::size_t i = 1; i < angles.size(); ++i) n += angles[i - 1] < 1.0f && angles[i] >= 1.0f;
    return n;
  }
  engine::Runtime rt_;
  Wipers* wipers_ = nullptr;
};

TEST_F(WipersOnABus, StayParkedInTheDry) {
  const auto a = run(5.0);
  EXPECT_EQ(*std::max_element(a.begin(), a.end()), 0.0f);
  EXPECT_FALSE(wipers_->sweeping());
}

TEST_F(WipersOnABus, SweepTheWholeScreenQuickerInHeavierRain) {
  wipers_->rain = 0.2f;
  const auto light = run(10.0);
  EXPECT_GT(*std::max_element(light.begin(), light.end()), wipers_->sweep_deg - 1.0f);
  EXPECT_LT(*std::min_element(light.begin() + 60, light.end()), 1.0f);  // back to the edge
  wipers_->rain = 1.0f;
  const auto heavy = run(10.0);
  EXPECT_GT(strokes(heavy), strokes(light));
  EXPECT_GE(strokes(heavy), 8);  // about a stroke a second
  EXPECT_LE(strokes(light), 8);  // no frantic beat in a drizzle
  for (float a : heavy) {
    EXPECT_GE(a, 0.0f);
    EXPECT_LE(a, wipers_->sweep_deg);
  }
}

TEST_F(WipersOnABus, FinishTheStrokeAndParkWhenTheRainStops) {
  wipers_->rain = 1.0f;
  run(0.4);
  ASSERT_GT(wipers_->angle_deg(), 10.0f);  // mid-stroke
  wipers_->rain = 0.0f;
  const auto a = run(3.0);
  EXPECT_FALSE(wipers_->sweeping());
  EXPECT_EQ(a.back(), 0.0f);
  EXPECT_EQ(strokes(a), 0);  // no new stroke once the rain is gone
}

}  // namespace
