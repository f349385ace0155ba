/*
 * Picks the assets folder and font files by trying candidates in order of preference. A caller's
 * choice or the environment variable is returned unchecked; folders found by climbing from the
 * executable count when they hold a "sounds" directory.
 */
#include "frontend/assets.hpp"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace frontend {
namespace fs = std::filesystem;

namespace {
bool has_sounds(const fs::path& dir) {
  std::error_code ec;
  return fs::is_directory(dir / "sounds", ec);
}
}  // namespace

std::string find_assets_dir(const std::string& preferred) {
  if (!preferred.empty()) return preferred;
  if (const char* env = std::getenv("KERBSIDE_ASSETS"); env && *env) return env;
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return KERBSIDE_ASSETS_DIR;
  // The nearest level wins, and "assets" is tried before "share/kerbside" at each one.
  for (fs::path dir = exe.parent_path(); !dir.empty() && dir != dir.root_path();
       dir = dir.parent_path()) {
    if (has_sounds(dir / "assets")) return (dir / "assets").string();
    if (has_sounds(dir / "share/kerbside")) return (dir / "share/kerbside").string();
  }
  // Only a program still in its build tree falls back to the sources; an
  // installed one uses its prefix's share/kerbside, there or not.
  const std::string build = fs::path(KERBSIDE_BINARY_DIR).lexically_normal().string() + "/";
  // The slash ending the prefix stops "/x/build-old" from passing as "/x/build".
  if (exe.lexically_normal().string().rfind(build, 0) == 0) return KERBSIDE_ASSETS_DIR;
  // For /usr/bin/app this gives /usr/share/kerbside.
  return (exe.parent_path().parent_path() / "share/kerbside").string();
}

// Returns an empty string when neither place has the file.
std::string find_font(const std::string& assets_dir, const std::string& file) {
  std::error_code ec;
  for (const fs::path& p :
       {fs::path(assets_dir) / "fonts" / file, fs::path("/usr/share/fonts/truetype/dejavu") / file})
    if (fs::is_regular_file(p, ec)) return p.string();
  return {};
}

}  // namespace frontend
