/*
 * Picks the preferences file's path from two environment values, the first absolute one winning,
 * without touching the disk.
 */
#include "engine/prefs/prefs_path.hpp"

#include <cstdlib>

namespace engine {

namespace {
// Null, empty and relative values all fail: an empty string's first character is its terminator,
// not a slash.
bool usable(const char* dir) {
  return dir != nullptr && dir[0] == '/';
}
}  // namespace

PrefsPath prefs_path_for(const char* xdg_data_home, const char* home) {
  PrefsPath result;
  std::filesystem::path data_dir;
  if (usable(xdg_data_home)) {
    data_dir = xdg_data_home;
  } else if (usable(home)) {
    data_dir = std::filesystem::path(home) / ".local" / "share";
  } else {
    result.error =
        "cannot locate the user's data directory for the preferences store: neither "
        "XDG_DATA_HOME nor HOME is set to an absolute path";
    return result;
  }
  result.path = data_dir / kPrefsDirName / kPrefsFileName;
  return result;
}

PrefsPath default_prefs_path() {
  return prefs_path_for(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
}

}  // namespace engine
