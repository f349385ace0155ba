#include "app/session_setup.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/version.hpp"
#include "engine/prefs/prefs_path.hpp"

namespace app {

bool can_write(const std::string& path, std::string* why) {
  std::FILE* f = std::fopen(path.c_str(), "r");
  const bool existed = f != nullptr;
  if (f) std::fclose(f);
  std::FILE* w = std::fopen(path.c_str(), "ab");
  if (!w) {
    *why = std::strerror(errno);
    return false;
  }
  std::fclose(w);
  if (!existed) std::remove(path.c_str());
  return true;
}

namespace {
// Where a player's runs keep their log: $XDG_STATE_HOME/kerbside/kerbside.log,
// else ~/.local/state/kerbside/kerbside.log; empty when neither can be had.
// A log grown past a megabyte is moved aside to kerbside.log.1 first.
std::string player_log_path() {
  namespace fs = std::filesystem;
  fs::path dir;
  const char* state = std::getenv("XDG_STATE_HOME");
  const char* home = std::getenv("HOME");
  if (state && state[0] == '/')
    dir = fs::path(state) / "kerbside";
  else if (home && home[0] == '/')
    dir = fs::path(home) / ".local" / "state" / "kerbside";
  else
    return {};
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return {};
  const fs::path log = dir / "kerbside.log";
  if (fs::file_size(log, ec) > 1024 * 1024 && !ec) fs::rename(log, dir / "kerbside.log.1", ec);
  // A log that cannot be written is no reason to keep a player from playing.
  std::string why;
  return can_write(log.string(), &why) ? log.string() : std::string();
}
}  // namespace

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
    if (player)
      s.prefs_path = player.path;
    else
      std::fprintf(stderr,
                   "kerbside: progress will not be kept after this run: neither XDG_DATA_HOME "
                   "nor HOME names a folder to keep it in\n");
  }
  s.seed = o.seed;
  // The game's log lines are for whoever looks into a problem: a player's
  // runs keep them in a log file, and only --verbose shows them as they come.
  s.log_file = o.log_file;
  if (s.log_file.empty() && window && !scripted) s.log_file = player_log_path();
  s.log_header = std::string("kerbside ") + kVersion + (window ? " in a window" : " headless");
  s.echo_log = o.verbose && !o.quiet;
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
