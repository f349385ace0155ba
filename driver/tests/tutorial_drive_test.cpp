// The first level's tutorial as a player meets it, driven by the automated
// driver: the coach speaks every step in order, names the keys in use, and
// the boarding panel counts the riders both ways while the doors are open.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/autoplay.hpp"
#include "engine/core/runtime.hpp"
#include "engine/ui/ui.hpp"
#include "game/guide/tutorial_coach.hpp"
#include "game/hud/boarding_panel.hpp"
#include "game/scenes/session.hpp"
#include "game/scenes/tests/test_session.hpp"

namespace {

class TutorialDrive : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    session = scenes::Session::open(scenes_test::test_options(), &error);
    ASSERT_TRUE(session) << error;
  }
  engine::Runtime& rt() { return session->runtime(); }
  std::unique_ptr<scenes::Session> session;
};

TEST_F(TutorialDrive, TheTutorialTalksThePlayerThroughEveryStepInOrder) {
  setenv("KERBSIDE_NAV_CACHE", "off", 1);
  session->start();
  driver::AutoplayOptions options;
  options.levels = {0};
  driver::Autoplay driver(*session, options);
  using S = TutorialCoach::Step;
  std::vector<S> seen;
  std::vector<std::string> words;
  std::string door_words;
  int most_boarding = 0, most_alighting = 0;
  bool bar_moved = false;
  while (driver.step()) {
    for (const BoardingPanel* b : rt().scene()->find_components<BoardingPanel>()) {
      if (!b->panel || !b->panel->active_self()) continue;
      most_boarding = std::max(most_boarding, b->boarding());
      most_alighting = std::max(most_alighting, b->alighting());
      const float fill = b->bar->fill_amount();
      bar_moved = bar_moved || (fill > 0.2f && fill < 0.9f);
    }
    auto coaches = rt().scene()->find_components<TutorialCoach>();
    if (coaches.empty()) continue;
    const TutorialCoach& coach = *coaches.front();
    if (auto* label = rt().scene()->find("TapOnDoorLabelText", true))
      door_words = label->get_component<engine::Text>()->text;
    if (coach.step() == S::None || (!seen.empty() && seen.back() == coach.step())) continue;
    seen.push_back(coach.step());
    if (auto* panel = rt().scene()->find("CoachHint", true); panel && panel->active_self())
      words.push_back(
          rt().scene()->find("CoachHintText", true)->get_component<engine::Text>()->text);
  }
  ASSERT_TRUE(driver.result().all_completed(1)) << driver::summary_line(driver.result(), 1);
  // The driver's first stop, then the second: each in the order a player
  // meets them.
  // The driver pulls away before the arrow comes on, so "drive" never
  // shows, and taps the door button in the frame it appears, where the
  // tutorial's own door labels speak anyway.
  const std::vector<S> order = {S::Follow, S::SlowDown, S::StopInBay, S::Wait, S::DriveOn,
                                S::Follow, S::SlowDown, S::StopInBay, S::Wait};
  std::size_t k = 0;
  for (S s : seen)
    if (k < order.size() && s == order[k]) ++k;
  std::string trail;
  for (S s : seen) trail += std::to_string(static_cast<int>(s)) + " ";
  EXPECT_EQ(k, order.size()) << "only the first " << k << " steps came in order: " << trail;
  // At a keyboard the hints name the keys.
  EXPECT_NE(std::find(words.begin(), words.end(), "Slow down: press S / Down to brake"),
            words.end());
  EXPECT_EQ(door_words, "Press E to open the doors");
  // While the doors were open the boarding panel counted the riders going
  // each way and its bar filled.
  EXPECT_GT(most_boarding, 0);
  EXPECT_GT(most_alighting, 0);
  EXPECT_TRUE(bar_moved);
}

}  // namespace
