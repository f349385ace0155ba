/*
 * Checks that the controls dialog keeps its highlight frame, the vehicle package's steering flags
 * and the saved choice in step. Each test builds the dialog inactive with Make, sets up any state
 * it needs, and calls Open to activate it and run one frame. Frame positions are compared in
 * canvas space, while the widgets are placed by offsets from their anchors.
 */
#include <gtest/gtest.h>

#include "engine/anim/animator.hpp"
#include "game/dialogs/how_to_play.hpp"
#include "game/dialogs/settings_dialog.hpp"
#include "game/dialogs/tests/dialog_fixture.hpp"
#include "packages/vehicle/controls.hpp"

namespace dialog_test {
namespace {

class SettingsTest : public DialogTest {
 protected:
  // The controls are a process-wide singleton, so they are reset before and after each test to
  // keep one test's mode out of the next.
  SettingsTest() { Controls().reset(); }
  ~SettingsTest() override { Controls().reset(); }

  static vehicle::ControlsSettings& Controls() { return vehicle::ControlsSettings::instance(); }

  // Markers at x = 400, 640, 880 (buttons, wheel, tilt); the frame starts left, lower down.
  void Make(int markers = 3) {
    engine::Scene& s = *rt.scene();
    auto guard = s.building();
    // Created inactive so that Start, which reads the current mode, waits until Open.
    object = &Ui("SettingDialog", nullptr, false);
    dialog = &object->add_component<SettingsDialog>();
    engine::GameObject& frame = Ui("HighLighter", object);
    highlighter = frame.get_component<engine::RectTransform>();
    highlighter->anchored_position = {-500.0f, -100.0f};
    dialog->highLighter = highlighter;
    for (int i = 0; i < markers; ++i) {
      engine::GameObject& marker = Ui("Option" + std::to_string(i), object);
      // Offsets -240, 0 and 240 land at 400, 640 and 880, which puts the anchor at x = 640. The
      // order matters, since the index is the option's code.
      marker.get_component<engine::RectTransform>()->anchored_position = {-240.0f + 240.0f * i,
                                                                          50.0f};
      dialog->controllersPosition.push_back(marker.get_component<engine::RectTransform>());
    }
    engine::GameObject& tutorial_object = Ui("HowToPlay", nullptr, false);
    tutorial = &tutorial_object.add_component<HowToPlay>();
    animator = &tutorial_object.add_component<engine::Animator>();
    tutorial->anim = animator;
    dialog->howToPlay = tutorial;
  }
  float FrameX() const {
    // The same pivot calculation the dialog uses to align the frame with a marker.
    const engine::Rect r = highlighter->rect();
    return r.min.x + r.size().x * highlighter->pivot.x;
  }
  float FrameY() const {
    const engine::Rect r = highlighter->rect();
    return r.min.y + r.size().y * highlighter->pivot.y;
  }
  void Open() {
    object->set_active(true);
    rt.step(kFrame);
  }

  // These point into the current scene; after a reload they are stale until Make assigns them
  // again.
  engine::GameObject* object = nullptr;
  SettingsDialog* dialog = nullptr;
  engine::RectTransform* highlighter = nullptr;
  HowToPlay* tutorial = nullptr;
  engine::Animator* animator = nullptr;
};

TEST_F(SettingsTest, OpeningHighlightsThePackagesCurrentMode) {
  struct Case {
    bool wheel, tilt;
    float x;
  };
  for (const Case& c : {Case{false, false, 400}, Case{true, false, 640}, Case{false, true, 880},
                        Case{true, true, 880}}) {
    SCOPED_TRACE(c.x);
    // A fresh scene for each case gives a new dialog, whose Start runs again with the flags set
    // below.
    rt.load_scene_now("GamePlay");
    Controls().steering_wheel = c.wheel;
    Controls().tilt = c.tilt;
    Make();
    Open();
    EXPECT_FLOAT_EQ(FrameX(), c.x);
    // The frame's offset of -100 corresponds to 260 on the canvas; the markers sit at +50, so
    // copying their y as well would give 410.
    EXPECT_FLOAT_EQ(FrameY(), 260.0f) << "the frame keeps its own height";
  }
}

TEST_F(SettingsTest, OptionsSwitchTheFlagsAndNeverSetBoth) {
  Make();
  Open();
  struct Step {
    std::string button;
    bool wheel, tilt;
    float x;
    int saved;  // "ControllerType": 0 buttons, 1 wheel, 2 tilt
  };
  // Steps run in sequence on one dialog. The last two names are unknown to it, so they must leave
  // the preceding tilt state, 880 and code 2, untouched.
  const Step steps[] = {
      {"Steering", true, false, 640, 1},      {"Accelerometer", false, true, 880, 2},
      {"Steering", true, false, 640, 1},      {"Buttons", false, false, 400, 0},
      {"Accelerometer", false, true, 880, 2}, {"", false, true, 880, 2},
      {"Tilt", false, true, 880, 2},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.button);
    dialog->Buttons(s.button);
    EXPECT_EQ(Controls().steering_wheel, s.wheel);
    EXPECT_EQ(Controls().tilt, s.tilt);
    EXPECT_FALSE(Controls().steering_wheel && Controls().tilt);
    EXPECT_FLOAT_EQ(FrameX(), s.x);
    // Saved at once, as the menu's selector saves it.
    EXPECT_EQ(rt.prefs().get_int("ControllerType"), s.saved);
    EXPECT_EQ(GameManager::Instance().controllerType, s.saved);
  }
}

TEST_F(SettingsTest, MissingMarkersLeaveTheFrameWhereItIs) {
  // With one marker, tilt's index 2 is out of range: the frame stays put, yet the flags are still
  // set after the failed move. Option 0 still has its marker at 400.
  Make(1);
  Open();
  const float x = FrameX();
  dialog->Buttons("Accelerometer");
  EXPECT_FLOAT_EQ(FrameX(), x);
  EXPECT_TRUE(Controls().tilt) << "the mode still switches";
  dialog->Buttons("Buttons");
  EXPECT_FLOAT_EQ(FrameX(), 400.0f);
}

TEST_F(SettingsTest, OkContinuesTheTutorialOnlyWhileItRuns) {
  Make();
  Open();
  dialog->OkButton();
  EXPECT_EQ(animator->trigger_count("SecondPart"), 0);
  // Set by hand because the tutorial object is inactive and its Start has not raised the flag.
  GameManager::Instance().isHowToPlay = true;
  dialog->OkButton();
  EXPECT_EQ(animator->trigger_count("SecondPart"), 1);
  EXPECT_TRUE(object->active_self()) << "hiding on OK is the layout's business";
}

}  // namespace
}  // namespace dialog_test
