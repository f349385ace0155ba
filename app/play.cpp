#include "app/play.hpp"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#ifdef KERBSIDE_HAS_SCENES
#include "engine/prefs/prefs_path.hpp"
#include "game/mission/game_controller.hpp"
#include "game/scenes/autoplay.hpp"
#include "game/scenes/session.hpp"
#include "game/state/game_manager.hpp"
#include "game/state/saved_progress.hpp"
#endif
#ifdef KERBSIDE_HAS_WINDOW
#include "frontend/window.hpp"
#endif
#ifdef KERBSIDE_HAS_SOAK
#include <iostream>

#include "soak/monkey.hpp"
#include "soak/ride_along.hpp"
#endif

namespace app {

namespace {
// Whether a file can be written at `path`, leaving nothing behind.
[[maybe_unused]] bool can_write(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "r");
  const bool existed = f != nullptr;
  if (f) std::fclose(f);
  std::FILE* w = std::fopen(path.c_str(), "ab");
  if (!w) return false;
  std::fclose(w);
  if (!existed) std::remove(path.c_str());
  return true;
}
}  // namespace

#ifdef KERBSIDE_HAS_SCENES
namespace {

scenes::SessionOptions session_options(const Options& o, bool window) {
  scenes::SessionOptions s;
  s.content_dir = o.content_dir;
  s.prefs_path = o.prefs;
  // A player's game keeps its progress in the player's store; the driver's
  // and scripted runs (screenshots, tests) keep theirs in memory unless
  // --prefs names a store.
  const bool scripted =
      !o.autoplay.empty() || !o.screenshot.empty() || !o.script.empty() || o.frames > 0;
  if (s.prefs_path.empty() && window && !scripted) {
    const engine::PrefsPath player = engine::default_prefs_path();
    if (player) s.prefs_path = player.path;
  }
  s.seed = o.seed;
  s.log_file = o.log_file;
  s.echo_log = window && !o.quiet;
  s.network = o.network == Network::Online    ? scenes::NetworkMode::Online
              : o.network == Network::Offline ? scenes::NetworkMode::Offline
                                              : scenes::NetworkMode::Auto;
  switch (o.ads) {
    case AdsOutcome::Finished:
      s.ads = scenes::AdsMode::Finished;
      break;
    case AdsOutcome::Failed:
      s.ads = scenes::AdsMode::Failed;
      break;
    case AdsOutcome::Skipped:
      s.ads = scenes::AdsMode::Skipped;
      break;
    case AdsOutcome::NotReady:
      s.ads = scenes::AdsMode::NotReady;
      break;
  }
  s.launch_urls = window;
  return s;
}

#ifdef KERBSIDE_HAS_WINDOW
// The state --until waits for, read off the gameplay controller.
bool reached(engine::Runtime& rt, const std::string& until) {
  engine::Scene* scene = rt.scene();
  GameController* gc = scene ? scene->find_component<GameController>() : nullptr;
  if (!gc) return false;
  if (until == "complete") return gc->isMissionComplete;
  engine::GameObject* door = gc->openDoorButton.get();
  return door && door->active_in_hierarchy() && gc->isDoorOpen;  // parked, doors still shut
}
#endif

// A run that ends with progress the store could not take says so and fails,
// whatever else it reports.
int with_progress_saved(scenes::Session& session, int rc) {
  std::string why;
  if (session.save_progress(&why)) return rc;
  std::fprintf(stderr, "kerbside: progress not saved: %s\n", why.c_str());
  return rc == 0 ? 1 : rc;
}

}  // namespace
#endif

int play_in_window(const Options& options) {
#if defined(KERBSIDE_HAS_WINDOW) && defined(KERBSIDE_HAS_SCENES)
  if (!options.screenshot.empty() && !can_write(options.screenshot)) {
    std::fprintf(stderr, "kerbside: cannot write the screenshot %s\n", options.screenshot.c_str());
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
  if (options.scene == "GamePlay") {
    GameManager::Instance().mission_no = options.level - 1;
    rt.load_scene("GamePlay");
  }
  frontend::WindowOptions w;
  w.runtime = &rt;
  w.screenshot = options.screenshot;
  w.frames = options.frames > 0 ? options.frames : (w.screenshot.empty() ? 0 : 120);
  w.script = options.script;
  w.pause_button = "FocusPause";
  w.mute = options.mute;
  w.stats = options.stats;
  w.uncapped = options.uncapped;
  w.frame_rate = options.fps.value_or(0.0);
  w.mobile = options.mobile;
  w.fullscreen = options.fullscreen;
  std::unique_ptr<scenes::Autoplay> driver;
  if (!options.until.empty() && !options.autoplay.empty()) {
    // Play up to the asked-for state without a window (at most an hour of
    // game time), then show what it looks like.
    scenes::AutoplayOptions ao;
    ao.levels = options.autoplay;
    scenes::Autoplay headless_driver(*session, ao);
    headless_driver.unlock_listed_levels();
    bool got_there = false;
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
    scenes::AutoplayOptions ao;
    ao.levels = options.autoplay;
    ao.progress = stdout;
    driver = std::make_unique<scenes::Autoplay>(*session, ao);
    driver->unlock_listed_levels();
    w.driver_drives = true;
    w.before_tick = [&driver](engine::Runtime& rt, int) {
      if (driver && !driver->act()) rt.application().quit();
    };
  }
  const int rc = frontend::run_window(w);
  if (rc == frontend::kNoDisplay) {
    std::fprintf(stderr, "kerbside: no display to open a window on; playing the headless demo\n");
    return kNoWindow;
  }
  if (driver) {
    std::printf("%s\n", scenes::summary_line(driver->result(), options.autoplay.size()).c_str());
    return with_progress_saved(*session,
                               driver->result().all_completed(options.autoplay.size()) ? 0 : 1);
  }
  return with_progress_saved(*session, rc);
#else
  (void)options;
  std::fprintf(stderr, "kerbside: this build has no window; playing the headless demo\n");
  return kNoWindow;
#endif
}

int play_headless(const Options& options) {
  if (!options.screenshot.empty()) {
    std::fprintf(stderr, "kerbside: --screenshot needs the window; drop --headless\n");
    return 2;
  }
#ifdef KERBSIDE_HAS_SCENES
  std::string error;
  scenes::SessionOptions so = session_options(options, false);
  // The log goes to the file when asked; the terminal shows the progress.
  so.echo_log = false;
  auto session = scenes::Session::open(so, &error);
  if (!session) {
    std::fprintf(stderr, "%s", error.c_str());
    return 1;
  }
  if (options.monkey > 0) {
#ifdef KERBSIDE_HAS_SOAK
    session->start();
    const auto seed = static_cast<unsigned>(options.seed);
    // With levels to play, the driver plays them and the monkey rides along.
    if (!options.autoplay.empty()) {
      soak::RideAlongCounts counts;
      return with_progress_saved(
          *session, soak::run_ride_along(*session, options.autoplay, options.monkey, seed,
                                         std::cout, counts));
    }
    return with_progress_saved(
        *session, soak::run_monkey(session->runtime(), options.monkey, seed, std::cout));
#else
    std::fprintf(stderr, "kerbside: this build has no monkey\n");
    return 1;
#endif
  }
  scenes::AutoplayOptions ao;
  ao.levels = options.autoplay;
  if (ao.levels.empty())
    for (int i = 0; i < saved_progress::kLevelCount; ++i) ao.levels.push_back(i);
  ao.fps = options.fps.value_or(60.0);
  ao.progress = stdout;
  session->start();
  scenes::Autoplay driver(*session, ao);
  const auto result = driver.run();
  return with_progress_saved(*session, result.all_completed(ao.levels.size()) ? 0 : 1);
#else
  (void)options;
  std::fprintf(stderr, "kerbside: the game scenes are not part of this build\n");
  return 1;
#endif
}

}  // namespace app
