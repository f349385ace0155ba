/*
 * Checks how the controller selector loads, previews and confirms a steering choice. Make builds
 * the selector with three images on the fixture's canvas, and the first stepped frame runs its
 * Start, so saved prefs have to be written before that step. The tests then press buttons by name
 * and compare the pictures with GameManager, the prefs and the shared vehicle settings.
 */
#include <gtest/gtest.h>

#include "game/dialogs/controller_selection.hpp"
#include "game/dialogs/tests/dialog_fixture.hpp"
#include "packages/vehicle/controls.hpp"

namespace dialog_test {
namespace {

class SelectorTest : public DialogTest {
 protected:
  // Each image gets a distinct selected and unselected sprite name, which is what lets Shown tell
  // the states apart.
  void Make() {
    engine::Scene& s = *rt.scene();
    auto guard = s.building();
    object = &Ui("ControllerSelection");
    selector = &object->add_component<ControllerSelection>();
    tilt = &Ui("Tilt", object).add_component<engine::Image>();
    steer = &Ui("Steer", object).add_component<engine::Image>();
    buttons = &Ui("Buttons", object).add_component<engine::Image>();
    selector->tilt = tilt;
    selector->steer = steer;
    selector->buttons = buttons;
    selector->tiltAlter = "tilt_on";
    selector->steerAlter = "steer_on";
    selector->buttonsAlter = "buttons_on";
    selector->tiltNoSelected = "tilt_off";
    selector->steerNoSelected = "steer_off";
    selector->buttonsNoSelected = "buttons_off";
  }
  // Which option shows its selected picture, as a code; -1 for none or several.
  int Shown() const {
    const bool on[] = {buttons->sprite == "buttons_on", steer->sprite == "steer_on",
                       tilt->sprite == "tilt_on"};
    const bool off[] = {buttons->sprite == "buttons_off", steer->sprite == "steer_off",
                        tilt->sprite == "tilt_off"};
    int shown = -1;
    for (int i = 0; i < 3; ++i) {
      // A sprite cannot equal both names, so equal flags mean it matches neither: the picture was
      // never set, and the whole state counts as invalid.
      if (on[i] == off[i]) return -1;
      if (on[i]) {
        // A second selected picture also gives -1, so a passing check proves that exactly one
        // option is lit.
        if (shown != -1) return -1;
        shown = i;
      }
    }
    return shown;
  }

  engine::GameObject* object = nullptr;
  ControllerSelection* selector = nullptr;
  engine::Image* tilt = nullptr;
  engine::Image* steer = nullptr;
  engine::Image* buttons = nullptr;
};

TEST_F(SelectorTest, StartShowsTheSavedChoiceAndOutOfRangeMeansButtons) {
  struct Case {
    bool saved;
    std::int32_t value;
    int shown;
  };
  // The unsaved case comes first, before a later case writes the key. For 7 and -1 the raw value
  // stays in GameManager and only the picture falls back to buttons.
  for (const Case& c : {Case{false, 0, 0}, Case{true, 1, 1}, Case{true, 2, 2}, Case{true, 7, 0},
                        Case{true, -1, 0}}) {
    SCOPED_TRACE(c.value);
    rt.load_scene_now("GamePlay");
    if (c.saved) rt.prefs().set_int("ControllerType", c.value);
    Make();
    rt.step(kFrame);
    EXPECT_EQ(GameManager::Instance().controllerType, c.saved ? c.value : 0);
    EXPECT_EQ(Shown(), c.shown);
  }
}

TEST_F(SelectorTest, ChoicesStayInMemoryUntilOk) {
  Make();
  rt.step(kFrame);
  struct Step {
    std::string button;
    int shown;
  };
  // The last three names are unknown, and matching is case-sensitive, so "tilt" must leave the
  // earlier "Tilt" choice standing.
  for (const Step& s : {Step{"Tilt", 2}, Step{"Steer", 1}, Step{"Buttons", 0}, Step{"Tilt", 2},
                        Step{"", 2}, Step{"tilt", 2}, Step{"Wheel", 2}}) {
    SCOPED_TRACE(s.button);
    selector->ControllerButtons(s.button);
    EXPECT_EQ(GameManager::Instance().controllerType, s.shown);
    EXPECT_EQ(Shown(), s.shown);
    EXPECT_FALSE(rt.prefs().has_key("ControllerType"));
  }
  // OK is the step that writes the choice, here 2 for tilt, and closes the selector.
  selector->ControllerButtons("OK");
  EXPECT_FALSE(object->active_self());
  EXPECT_EQ(rt.prefs().get_int("ControllerType"), 2);
}

TEST_F(SelectorTest, AConfirmedChoiceSteersTheBus) {
  auto& controls = vehicle::ControlsSettings::instance();
  controls.reset();
  controls.steering_wheel = true;  // chosen in the game's own controls dialog
  // The saved 0 means buttons and so disagrees with the wheel set above; if Start applied the
  // saved value, the next check would fail.
  rt.prefs().set_int("ControllerType", 0);
  Make();
  rt.step(kFrame);
  EXPECT_TRUE(controls.steering_wheel) << "opening the selector changes nothing";
  selector->ControllerButtons("Tilt");
  EXPECT_TRUE(controls.steering_wheel) << "nothing changes before OK";
  selector->ControllerButtons("OK");
  EXPECT_FALSE(controls.steering_wheel);
  EXPECT_TRUE(controls.tilt);
  // The settings instance is shared by the whole process, so the tilt choice must not leak into
  // other tests.
  controls.reset();
}

TEST_F(SelectorTest, StartLogsTheBusItFinds) {
  // The tagged bus has to exist before the first frame, because Start does the lookup.
  rt.scene()->create("KivBus3(Clone)").set_tag("Bus");
  Make();
  rt.step(kFrame);
  EXPECT_TRUE(rt.log().contains("KivBus3(Clone)"));
}

}  // namespace
}  // namespace dialog_test
