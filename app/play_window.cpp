/*
 * Runs the game in a window. It opens a session, optionally jumps to the gameplay scene, copies
 * the options into WindowOptions and hands control to run_window. The automated driver can play
 * ahead before the window opens, or act before each tick while it is open. Runs that get past
 * opening the session end through with_progress_saved, except when there is no display: then
 * kNoWindow makes main play headless.
 */
#include <cstdio>
#include <memory>
#include <string>

#include "app/play.hpp"
#include "app/session_setup.hpp"
#include "driver/autoplay.hpp"
#include "frontend/window.hpp"
#include "game/bus/bus_signals.hpp"
#include "game/mission/game_controller.hpp"
#include "game/scenes/game_scenes.hpp"
#include "game/scenes/session.hpp"
#include "game/state/game_manager.hpp"
#include "packages/vehicle/camera_views.hpp"

namespace app {

namespace {
// The state --until waits for, read off the gameplay controller.
bool reached(engine::Runtime& rt, const std::string& until) {
  // Looked up on each call, since the scene changes as the driver moves from menu to gameplay.
  // Without a scene or a controller the state counts as not reached.
  engine::Scene* scene = rt.scene();
  GameController* gc = scene ? scene->find_component<GameController>() : nullptr;
  if (!gc) return false;
  // Any value other than "complete" is taken as "parked"; the parser lets only those two through.
  return until == "complete" ? gc->Completed() : gc->ParkedWithDoorsShut();
}
}  // namespace

int play_in_window(const Options& options) {
  std::string why;
  // Tested before the session opens, so a bad path fails at once and not after the frames have
  // been played.
  if (!options.screenshot.empty() && !can_write(options.screenshot, &why)) {
    std::fprintf(stderr, "kerbside: cannot write the screenshot %s: %s\n",
                 options.screenshot.c_str(), why.c_str());
    return 1;
  }
  std::string error;
  auto session = scenes::Session::open(session_options(options, true), &error);
  if (!session) {
    std::fprintf(stderr, "%s", error.c_str());
    return 1;
  }
  session->start();
  engine::Runtime& rt = session->runtime();
  if (options.scene == scenes::kGameplayScene) {
    // The level is selected before the scene is loaded. SelectLevel is given a 0-based index, so
    // --level 5 passes 4.
    GameManager::Instance().SelectLevel(options.level - 1);
    rt.load_scene(scenes::kGameplayScene);
  }
  frontend::WindowOptions w;
  w.runtime = &rt;
  w.screenshot = options.screenshot;
  // An explicit --frames wins. Otherwise a screenshot run gets 120 frames, and any other run gets
  // 0, which means until quit.
  w.frames = options.frames > 0 ? options.frames : (w.screenshot.empty() ? 0 : 120);
  w.script = options.script;
  if (auto view = vehicle::parse_camera_view(options.camera)) vehicle::chosen_camera_view() = *view;
  w.pause_button = scenes::buttons::kFocusPause;
  w.indicator_left_key = scenes::keys::kIndicatorLeft;
  w.indicator_right_key = scenes::keys::kIndicatorRight;
  w.hazard_key = scenes::keys::kHazard;
  w.horn_key = scenes::keys::kHorn;
  // Finds the scene and its signals anew on each call, so no pointer outlives a scene change. Both
  // lamps are off where there is no BusSignals.
  w.lamps = [&rt](bool& left, bool& right) {
    const engine::Scene* scene = rt.scene();
    const BusSignals* s = scene ? scene->find_component<BusSignals>() : nullptr;
    left = s && s->left_lit();
    right = s && s->right_lit();
  };
  w.mute = options.mute;
  w.stats = options.stats;
  w.uncapped = options.uncapped;
  w.frame_rate = options.fps.value_or(0.0);
  w.mobile = options.mobile;
  w.fullscreen = options.fullscreen;
  // Declared outside the branches because before_tick holds a reference to it, and it must live
  // until run_window returns.
  std::unique_ptr<driver::Autoplay> driver;
  if (!options.until.empty() && !options.autoplay.empty()) {
    // Play up to the asked-for state without a window (at most an hour of
    // game time), then show what it looks like.
    driver::AutoplayOptions ao;
    ao.levels = options.autoplay;
    driver::Autoplay headless_driver(*session, ao);
    headless_driver.unlock_listed_levels();
    bool got_there = false;
    // 60 ticks a second for 3600 seconds gives at most 216000 steps.
    for (long f = 0; f < 60L * 3600 && !got_there; ++f) {
      if (!headless_driver.step()) break;
      got_there = reached(rt, options.until);
    }
    if (!got_there) {
      std::fprintf(stderr, "kerbside: the driver never reached '%s'\n", options.until.c_str());
      return with_progress_saved(*session, 1);
    }
    rt.input().set_drive({});  // the driver's hands come off the wheel
  } else if (!options.autoplay.empty()) {
    // With --autoplay the driver plays in the window, as it does headless.
    driver::AutoplayOptions ao;
    ao.levels = options.autoplay;
    ao.progress = stdout;
    driver = std::make_unique<driver::Autoplay>(*session, ao);
    driver->unlock_listed_levels();
    w.driver_drives = true;
    w.before_tick = [&driver](engine::Runtime& rt, int) {
      // Once the driver has nothing more to do, the application quits, which lets run_window
      // return.
      if (driver && !driver->act()) rt.application().quit();
    };
  }
  const int rc = frontend::run_window(w);
  if (rc == frontend::kNoDisplay) {
    std::fprintf(stderr, "kerbside: no display to open a window on; playing the headless demo\n");
    return kNoWindow;
  }
  if (driver) {
    std::printf("%s\n", driver::summary_line(driver->result(), options.autoplay.size()).c_str());
    return with_progress_saved(*session,
                               driver->result().all_completed(options.autoplay.size()) ? 0 : 1);
  }
  return with_progress_saved(*session, rc);
}

}  // namespace app
