#include "app/play.hpp"

#include <cstdio>
#include <iostream>
#include <string>

#include "app/session_setup.hpp"
#include "driver/autoplay.hpp"
#include "game/scenes/session.hpp"
#include "game/state/saved_progress.hpp"
#include "soak/monkey.hpp"
#include "soak/ride_along.hpp"

namespace app {

int play_headless(const Options& options) {
  if (!options.screenshot.empty()) {
    std::fprintf(stderr, "kerbside: --screenshot needs the window; drop --headless\n");
    return 2;
  }
  std::string error;
  scenes::SessionOptions so = session_options(options, false);
  // The log goes to the file when asked (and to the terminal with
  // --verbose); the terminal shows the progress.
  auto session = scenes::Session::open(so, &error);
  if (!session) {
    std::fprintf(stderr, "%s", error.c_str());
    return 1;
  }
  if (options.monkey > 0) {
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
  }
  driver::AutoplayOptions ao;
  ao.levels = options.autoplay;
  if (ao.levels.empty())
    for (int i = 0; i < saved_progress::kLevelCount; ++i) ao.levels.push_back(i);
  ao.fps = options.fps.value_or(60.0);
  ao.progress = stdout;
  session->start();
  driver::Autoplay driver(*session, ao);
  const auto result = driver.run();
  return with_progress_saved(*session, result.all_completed(ao.levels.size()) ? 0 : 1);
}

}  // namespace app
