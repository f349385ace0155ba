#include "game/scenes/session.hpp"

#include <cstdio>

#include "engine/prefs/prefs_path.hpp"
#include "engine/prefs/sqlite_prefs.hpp"
#include "game/content/loader.hpp"
#include "game/scenes/game_scenes.hpp"
#include "game/state/game_manager.hpp"
#include "game/state/saved_settings.hpp"
#include "packages/adservices/hub.hpp"
#include "packages/adservices/settings.hpp"
#include "packages/vehicle/controls.hpp"

namespace scenes {

namespace fs = std::filesystem;

void reset_process_state() {
  GameManager::ResetToInitialValues();
  vehicle::ControlsSettings::instance().reset();
  adservices::reset();
}

std::unique_ptr<Session> Session::open(const SessionOptions& o, std::string* error) {
  auto loaded = content::load_content_dir(o.content_dir);
  if (!loaded.ok()) {
    if (error) {
      error->clear();
      for (const auto& e : loaded.errors) *error += e.text() + "\n";
      // The lines name files inside the directory; say which directory.
      *error +=
          "the content in " +
          (o.content_dir.empty() ? std::string("the game's own folder") : o.content_dir.string()) +
          " cannot be played\n";
    }
    return nullptr;
  }
  reset_process_state();
  std::unique_ptr<Session> s(new Session());
  s->content_ = std::make_shared<const content::Content>(std::move(loaded.content));
  s->runtime_ = std::make_unique<engine::Runtime>();
  engine::Runtime& rt = *s->runtime_;
  rt.random().seed(o.seed);
  rt.log().set_echo(o.echo_log);
  rt.log().set_capture(o.capture_log);
  if (!o.log_file.empty()) {
    std::string why;
    if (!rt.log().open_file(o.log_file.string(), &why, o.log_header)) {
      if (error) *error = "cannot write the log file " + o.log_file.string() + ": " + why + "\n";
      return nullptr;
    }
  }
  if (!o.prefs_path.empty()) {
    // A store set aside or repaired is news the player must see, whether or
    // not the game's log goes to the terminal.
    const bool echo = o.echo_log;
    // The player's own store is ours to repair whatever is found there; a
    // path given on the command line may hold somebody else's file.
    const engine::PrefsPath own = engine::default_prefs_path();
    std::error_code ec;
    const bool at_home = own && (fs::absolute(own.path, ec).lexically_normal() ==
                                     fs::absolute(o.prefs_path, ec).lexically_normal() ||
                                 fs::equivalent(own.path, o.prefs_path, ec));
    auto opened = engine::SqlitePrefs::open(
        o.prefs_path,
        [&rt, echo](std::string_view line) {
          rt.log().write(line);
          if (!echo) std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
        },
        at_home ? engine::StoreLocation::Own : engine::StoreLocation::Chosen);
    if (!opened) {
      if (error) *error = opened.error + "\n";
      return nullptr;
    }
    rt.set_prefs(std::move(opened.store));
  } else {
    rt.set_prefs(std::make_unique<engine::MemoryPrefs>());
  }
  switch (o.network) {
    case NetworkMode::Online:
      rt.application().set_network_override(engine::NetworkOverride::Online);
      break;
    case NetworkMode::Offline:
      rt.application().set_network_override(engine::NetworkOverride::Offline);
      break;
    case NetworkMode::Auto:
      break;
  }
  rt.application().set_launch_urls(o.launch_urls);

  adservices::Settings ads = adservices::Settings::defaults();
  switch (o.ads) {
    case AdsMode::Finished:
      ads.outcome = adservices::Outcome::Finished;
      break;
    case AdsMode::Failed:
      ads.outcome = adservices::Outcome::Failed;
      break;
    case AdsMode::Skipped:
      ads.outcome = adservices::Outcome::Skipped;
      break;
    case AdsMode::NotReady:
      ads.outcome = adservices::Outcome::NotReady;
      break;
  }
  ads.seed = static_cast<std::uint32_t>(o.seed);
  adservices::configure(ads);

  register_game(rt, s->content_);
  return s;
}

Session::~Session() {
  // The scene goes before the runtime's facilities it uses.
  runtime_.reset();
}

bool Session::save_progress(std::string* why) {
  return runtime_->prefs().save_pending(why);
}

void Session::start() {
  // The steering the player confirmed in an earlier run (0 buttons, 1 wheel,
  // 2 tilt); the controls dialogs change it from here on.
  const std::int32_t saved = runtime_->prefs().get_int("ControllerType");
  auto& controls = vehicle::ControlsSettings::instance();
  controls.steering_wheel = saved == 1;
  controls.tilt = saved == 2;
  // Volumes, picture, steering and keys as the player left them.
  saved_settings::LoadAndApply(*runtime_);
  runtime_->load_scene_now(kMenuScene);
}

}  // namespace scenes
