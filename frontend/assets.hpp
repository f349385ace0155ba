#pragma once
// Finding the shipped assets (sounds, fonts) at run time.

#include <string>

namespace frontend {

// The assets folder: `preferred` if given, else $KERBSIDE_ASSETS, else an
// "assets" or "share/kerbside" folder beside or above the executable, else
// the source tree's for a program in its build tree, or its prefix's
// share/kerbside for an installed one.
std::string find_assets_dir(const std::string& preferred);

// A font file: the assets' copy, else Debian's fonts-dejavu-core.
std::string find_font(const std::string& assets_dir, const std::string& file);

}  // namespace frontend
