/*
 * Steps a real Runtime at 60 frames per second and reads back the alpha or scale that tweens have
 * written. The fixture loads an empty scene first, because tweens() finds its service through the
 * current runtime's scene. Checks in mid-flight allow a small tolerance for frame steps.
 */
#include <gtest/gtest.h>

#include "engine/core/runtime.hpp"
#include "engine/tween/tween.hpp"
#include "engine/ui/ui.hpp"

namespace {

constexpr double kFrame = 1.0 / 60.0;

class TweenTest : public ::testing::Test {
 protected:
  TweenTest() {
    rt.log().set_echo(false);
    rt.register_scene("S", [](engine::Scene&) {});
    rt.load_scene_now("S");
    label = &rt.scene()->create("Label");
    text = &label->add_component<engine::Text>();
  }
  void run(double seconds) {
    // Adding 0.5 rounds to the nearest frame, so 14.999 becomes 15 instead of 14.
    const int frames = static_cast<int>(seconds / kFrame + 0.5);
    for (int i = 0; i < frames; ++i) rt.step(kFrame);
  }
  engine::Runtime rt;
  engine::GameObject* label;
  engine::Text* text;
};

TEST_F(TweenTest, DelayThenDurationWithStartValueCapturedAtStart) {
  engine::tweens().alpha(*label, 0.0f, 1.0).delay(0.5);
  run(0.25);
  text->color.a = 0.8f;  // changed before the tween starts: it starts from here
  // The delay ends after 0.25 s, leaving half the duration: 0.8 falls to 0.4.
  run(0.25 + 0.5);
  EXPECT_NEAR(text->color.a, 0.4f, 0.02f);
  run(0.6);
  EXPECT_FLOAT_EQ(text->color.a, 0.0f);
  EXPECT_EQ(engine::tweens().count(*label), 0);
}

TEST_F(TweenTest, PingPongLoopsForeverAndCancelStopsWhereItIs) {
  engine::tweens().alpha(*label, 0.0f, 1.0).ping_pong();
  run(1.0);
  EXPECT_NEAR(text->color.a, 0.0f, 0.02f);
  run(1.0);
  EXPECT_NEAR(text->color.a, 1.0f, 0.02f);
  // Now 12.5 s in total, which is six full cycles of 2 s plus 0.5.
  run(10.5);
  EXPECT_NEAR(text->color.a, 0.5f, 0.02f);
  engine::tweens().cancel(*label);
  const float held = text->color.a;
  run(1.0);
  EXPECT_FLOAT_EQ(text->color.a, held);
}

TEST_F(TweenTest, TimeScaleStretchesTweensAndZeroDurationAppliesAtOnce) {
  rt.set_time_scale(0.5);
  engine::tweens().scale_axis(*label, 0, 3.0f, 1.0);
  // One second at half speed is half the tween, so 1 moves to 2.
  run(1.0);
  EXPECT_NEAR(label->local_scale().x, 2.0f, 0.05f);
  EXPECT_FLOAT_EQ(label->local_scale().y, 1.0f);
  text->color.a = 0.1f;
  engine::tweens().alpha(*label, 1.0f, 0.0);
  rt.step(kFrame);
  EXPECT_FLOAT_EQ(text->color.a, 1.0f);
}

TEST_F(TweenTest, GroupAlphaWinsOverGraphicAlpha) {
  auto& group = label->add_component<engine::CanvasGroup>();
  engine::tweens().alpha(*label, 0.0f, 0.1);
  run(0.2);
  EXPECT_FLOAT_EQ(group.alpha, 0.0f);
  EXPECT_FLOAT_EQ(text->color.a, 1.0f);
  EXPECT_FLOAT_EQ(text->effective_alpha(), 0.0f);
}

}  // namespace
