/*
 * Checks layout, clicks, image fill and the stepper. The UiTest cases share a fixture that builds
 * a canvas and records the names of clicked buttons: they send taps or pointer events, call
 * rt.step() to have them handled, then compare the record. The image and stepper cases stand
 * alone, and the stepper one builds its own scene.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/runtime.hpp"
#include "engine/ui/stepper.hpp"
#include "engine/ui/ui.hpp"

namespace {

using engine::GameObject;

class UiTest : public ::testing::Test {
 protected:
  UiTest() {
    rt.log().set_echo(false);
    rt.register_scene("S", [](engine::Scene&) {});
    rt.load_scene_now("S");
    engine::Scene& s = *rt.scene();
    canvas = &s.create("Canvas");
    canvas->add_component<engine::Canvas>();
    canvas->add_component<engine::RectTransform>().stretch();
  }
  GameObject& button(const std::string& name, glm::vec2 pos, GameObject* parent = nullptr) {
    GameObject& o = rt.scene()->create(name, parent ? parent : canvas);
    auto& rt_ = o.add_component<engine::RectTransform>();
    rt_.anchored_position = pos;
    rt_.size_delta = {200, 80};
    // The image gives the button something for pointer events to hit, and the bound callback
    // records its name, so clicks shows which buttons fired and in what order.
    o.add_component<engine::Image>();
    o.add_component<engine::Button>().bind_named(
        [this](const std::string& n) { clicks.push_back(n); });
    return o;
  }
  engine::Runtime rt;
  GameObject* canvas;
  std::vector<std::string> clicks;
};

TEST_F(UiTest, RectFollowsAnchorsPivotAndScale) {
  GameObject& b = button("Play", {100, -50});
  const engine::Rect r = b.get_component<engine::RectTransform>()->rect();
  // The canvas centre is 640, 360. Adding the offset and taking off half the 200 by 80 size puts
  // the minimum corner at 640, 270.
  EXPECT_FLOAT_EQ(r.min.x, 640 + 100 - 100);
  EXPECT_FLOAT_EQ(r.min.y, 360 - 50 - 40);
  b.set_local_scale({0.5f, 0.5f, 1});
  const engine::Rect s = b.get_component<engine::RectTransform>()->screen_rect();
  EXPECT_FLOAT_EQ(s.size().x, 100);
  EXPECT_FLOAT_EQ(s.center().x, r.center().x);
}

TEST_F(UiTest, TapsAndPointerClicksReachOnlyClickableButtons) {
  GameObject& play = button("Play", {0, 0});
  GameObject& back = button("Back", {0, 200});
  rt.input().tap("Play");
  rt.input().tap("Missing");
  rt.step(1.0 / 60);
  back.get_component<engine::Button>()->interactable = false;
  rt.input().tap("Back");
  // Both points fall inside Play, which spans 540..740 by 320..400, so a release a few pixels from
  // the press still counts as a click.
  rt.input().push_pointer({engine::PointerEvent::Kind::Down, {640, 360}, 0});
  rt.input().push_pointer({engine::PointerEvent::Kind::Up, {645, 362}, 0});
  rt.step(1.0 / 60);
  // The tap on the inactive button must add no click, yet Play stays the selected object from its
  // earlier click.
  play.set_active(false);
  rt.input().tap("Play");
  rt.step(1.0 / 60);
  EXPECT_EQ(clicks, (std::vector<std::string>{"Play", "Play"}));
  EXPECT_EQ(rt.scene()->service<engine::EventSystem>().current_selected_object(), &play);
}

// The backdrop covers the canvas and is created after Play, so the press at 640, 360 stops at its
// image and, with no button there, records nothing. Yes is its child, centred at 940, 360, and
// still gets its click.
TEST_F(UiTest, ADialogBackdropBlocksButtonsBeneathIt) {
  button("Play", {0, 0});
  GameObject& backdrop = rt.scene()->create("Backdrop", canvas);
  backdrop.add_component<engine::RectTransform>().stretch();
  backdrop.add_component<engine::Image>().color = {0, 0, 0, 0.6f};
  GameObject& yes = button("Yes", {300, 0}, &backdrop);
  (void)yes;
  rt.input().push_pointer({engine::PointerEvent::Kind::Down, {640, 360}, 0});
  rt.input().push_pointer({engine::PointerEvent::Kind::Up, {640, 360}, 0});
  rt.input().push_pointer({engine::PointerEvent::Kind::Down, {940, 360}, 0});
  rt.input().push_pointer({engine::PointerEvent::Kind::Up, {940, 360}, 0});
  rt.step(1.0 / 60);
  EXPECT_EQ(clicks, (std::vector<std::string>{"Yes"}));
}

TEST(ImageTest, FillAmountIsClamped) {
  engine::Image img;
  for (auto [in, out] :
       std::vector<std::pair<float, float>>{{-0.05f, 0}, {0.4f, 0.4f}, {1.4f, 1}}) {
    img.set_fill_amount(in);
    EXPECT_FLOAT_EQ(img.fill_amount(), out);
  }
}

}  // namespace

// The stepper: a slider clamps at its ends and tells only of real steps;
// an option cycler goes round and shows names.
TEST(Stepper, SlidesWithinItsRangeAndCyclesWithNames) {
  engine::Runtime rt;
  rt.register_scene("S", [](engine::Scene& s) {
    auto& o = s.create("Row");
    auto& text = s.create("Value", &o).add_component<engine::Text>();
    auto& bar = s.create("Bar", &o).add_component<engine::Image>();
    auto& st = o.add_component<engine::Stepper>();
    st.value_text = &text;
    st.bar = &bar;
    st.suffix = std::string(1, '%');
  });
  engine::Scene& scene = rt.load_scene_now("S");
  auto* st = scene.find("Row")->get_component<engine::Stepper>();
  auto* text = scene.find("Value")->get_component<engine::Text>();
  auto* bar = scene.find("Bar")->get_component<engine::Image>();
  std::vector<int> told;
  st->on_change = [&](int v) { told.push_back(v); };
  st->set_value(95);
  EXPECT_TRUE(told.empty()) << "setting is not a step";
  // 95 + 10 is clamped to 100 and reported; the second step stays at 100 and isn't, hence the
  // single entry in told.
  st->step_by(1);
  st->step_by(1);
  EXPECT_EQ(st->value(), 100);
  EXPECT_EQ(told, std::vector<int>{100});
  EXPECT_EQ(text->text, "100%");
  EXPECT_FLOAT_EQ(bar->fill_amount(), 1.0f);
  st->set_value(-40);
  EXPECT_EQ(st->value(), 0);
  EXPECT_FLOAT_EQ(bar->fill_amount(), 0.0f);

  st->min = 0;
  st->max = 2;
  st->step = 1;
  st->wrap = true;
  st->names = {"Low", "Medium", "High"};
  // Assigning the fields above refreshes nothing by itself; this call fits the value to the new
  // range and updates the text and bar.
  st->set_value(2);
  st->step_by(1);
  EXPECT_EQ(st->value(), 0);
  EXPECT_EQ(text->text, "Low");
  // 0 - 1 falls below min and wraps to 2, the index of the last name.
  st->step_by(-1);
  EXPECT_EQ(text->text, "High");
}
