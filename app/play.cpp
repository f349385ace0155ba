#include "app/play.hpp"

#include <cstdio>

namespace app {

int play_in_window(const Options& /*options*/) {
#ifdef KERBSIDE_HAS_WINDOW
#error "the window entry point is wired in with the front end"
#else
  std::fprintf(stderr, "kerbside: this build has no window yet; playing the headless demo\n");
  return kNoWindow;
#endif
}

int play_headless(const Options& /*options*/) {
  std::fprintf(stderr, "kerbside: the game scenes are not part of this build yet\n");
  return 1;
}

}  // namespace app
