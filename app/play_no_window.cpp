/*
 * Prints a notice and returns kNoWindow, which sends main on to play_headless.
 */
#include <cstdio>

#include "app/play.hpp"

namespace app {

int play_in_window(const Options&) {
  std::fprintf(stderr, "kerbside: this build has no window; playing the headless demo\n");
  return kNoWindow;
}

}  // namespace app
