#pragma once
// Where the player's preferences store lives: the user's data directory as
// the XDG base-directory rules define it.

#include <filesystem>
#include <string>

namespace engine {

inline constexpr const char* kPrefsDirName = "kerbside";
inline constexpr const char* kPrefsFileName = "prefs.sqlite3";

struct PrefsPath {
  std::filesystem::path path;  // empty when no location could be worked out
  std::string error;           // one line, when path is empty
  explicit operator bool() const { return error.empty(); }
};

// $XDG_DATA_HOME/kerbside/prefs.sqlite3 when XDG_DATA_HOME is an absolute
// path, otherwise $HOME/.local/share/kerbside/prefs.sqlite3. A relative
// XDG_DATA_HOME is ignored, as the XDG rules require. Either may be null.
PrefsPath prefs_path_for(const char* xdg_data_home, const char* home);

// The same, read from this process's environment.
PrefsPath default_prefs_path();

}  // namespace engine
