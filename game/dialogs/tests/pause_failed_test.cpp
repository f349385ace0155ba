/*
 * Calls the pause and mission-failed dialogs' Buttons handlers with labels and checks what each
 * label changes. The cases are tables, and each one starts from a freshly loaded GamePlay scene,
 * so nothing built for an earlier case carries over. Scene loads are deferred: a click leaves a
 * load pending, and the following step carries it out, so the checks come in two halves around
 * rt.step.
 */
#include <gtest/gtest.h>

#include "game/dialogs/mission_failed_dialog.hpp"
#include "game/dialogs/pause_dialog.hpp"
#include "game/dialogs/tests/dialog_fixture.hpp"

namespace dialog_test {
namespace {

class PauseTest : public DialogTest {
 protected:
  // The object is created inactive, so the component is in place before activation. The tests
  // expect a time scale of 0.0001 as soon as this returns.
  PauseDialog& Open() {
    engine::GameObject& o = Ui("PauseDialog", nullptr, false);
    auto& pause = o.add_component<PauseDialog>();
    o.set_active(true);
    return pause;
  }
};

TEST_F(PauseTest, ButtonsResumeRestartOrGoHome) {
  struct Case {
    std::string button;
    bool open;
    double scale;
    std::string scene;  // after the next frame
  };
  // Labels match by exact case: "resume", "Pause" and the empty label leave the dialog open and
  // the time scale at 0.0001.
  const Case cases[] = {
      {"Resume", false, 1.0, "GamePlay"},   {"Restart", true, 0.0001, "GamePlay"},
      {"Home", true, 0.0001, "NewMenu"},    {"", true, 0.0001, "GamePlay"},
      {"resume", true, 0.0001, "GamePlay"}, {"Pause", true, 0.0001, "GamePlay"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    rt.load_scene_now("GamePlay");
    const int loads = rt.scenes_loaded();
    PauseDialog& pause = Open();
    EXPECT_DOUBLE_EQ(rt.time_scale(), 0.0001);
    pause.Buttons(c.button);
    EXPECT_EQ(pause.game_object().active_self(), c.open);
    EXPECT_DOUBLE_EQ(rt.time_scale(), c.scale);
    const bool loads_scene = c.button == "Restart" || c.button == "Home";
    EXPECT_EQ(rt.scene_load_pending(), loads_scene);
    rt.step(kFrame);
    EXPECT_EQ(rt.active_scene_name(), c.scene);
    // Restart loads GamePlay over GamePlay, so the scene name cannot reveal it; the load counter
    // can.
    EXPECT_EQ(rt.scenes_loaded(), loads + (loads_scene ? 1 : 0));
  }
}

TEST_F(PauseTest, ResumeRestoresFullSpeedEvenOverASlowedDialog) {
  engine::set_time_scale(0.01);  // the fuel station dialog beneath
  PauseDialog& pause = Open();
  EXPECT_DOUBLE_EQ(rt.time_scale(), 0.0001);
  // Resume sets 1.0 outright and does not return to the 0.01 that was in force before the pause.
  pause.Buttons("Resume");
  EXPECT_DOUBLE_EQ(rt.time_scale(), 1.0);
}

TEST_F(DialogTest, FailedDialogRestartsGoesHomeOrOpensTheStorePage) {
  struct Case {
    std::string button;
    std::string scene;
    std::size_t urls;
  };
  const Case cases[] = {{"Restart", "GamePlay", 0}, {"Menu", "NewMenu", 0},
                        {"RateUs", "GamePlay", 1},  {"", "GamePlay", 0},
                        {"Next", "GamePlay", 0},    {"rateus", "GamePlay", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    rt.load_scene_now("GamePlay");
    // The list of opened links is compared as a difference, so links from earlier cases do not
    // count.
    const std::size_t urls_before = rt.application().opened_urls().size();
    engine::GameObject& dialog = Ui("MissionFailedDialog");
    dialog.add_component<MissionFailedDialog>().Buttons(c.button);
    EXPECT_TRUE(dialog.active_self()) << "the dialog never hides itself";
    EXPECT_EQ(rt.scene_load_pending(), c.button == "Restart" || c.button == "Menu");
    // Reading the counter after the click still gives the old value, because the load waits for
    // the next step.
    const int loads = rt.scenes_loaded();
    rt.step(kFrame);
    EXPECT_EQ(rt.active_scene_name(), c.scene);
    EXPECT_EQ(rt.scenes_loaded() - loads, c.button == "Restart" || c.button == "Menu" ? 1 : 0);
    const auto& urls = rt.application().opened_urls();
    // A fatal check, so that urls.back() below is not reached when the expected link is absent.
    ASSERT_EQ(urls.size() - urls_before, c.urls);
    if (c.urls != 0) {
      EXPECT_TRUE(engine::Application::is_web_url(urls.back()));
    }
  }
}

}  // namespace
}  // namespace dialog_test
