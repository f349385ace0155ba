#include "app/session_setup.hpp"

#include <cstdio>
#include <string>

#include "engine/prefs/prefs_path.hpp"

namespace app {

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

int with_progress_saved(scenes::Session& session, int rc) {
  std::string why;
  if (session.save_progress(&why)) return rc;
  std::fprintf(stderr, "kerbside: progress not saved: %s\n", why.c_str());
  return rc == 0 ? 1 : rc;
}

}  // namespace app
