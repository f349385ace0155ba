// A keyboard player on every level: the scripted person plays each level
// from the route guidance, the door button and the dialogs alone, with keys
// held down, and must finish it with the clock still running.
#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "game/scenes/session.hpp"
#include "game/state/game_manager.hpp"
#include "soak/person.hpp"

namespace {

scenes::SessionOptions options() {
  setenv("KERBSIDE_NAV_CACHE", "off", 1);
  scenes::SessionOptions o;
  const char* src = std::getenv("KERBSIDE_SOURCE_DIR");
  o.content_dir = std::filesystem::path(src ? src : ".") / "content";
  o.echo_log = false;
  o.network = scenes::NetworkMode::Offline;
  o.seed = 7;
  return o;
}

class PersonPlays : public testing::TestWithParam<int> {};

TEST_P(PersonPlays, TheLevelToTheEnd) {
  const int level = GetParam();
  scenes::reset_process_state();
  std::string error;
  auto session = scenes::Session::open(options(), &error);
  ASSERT_TRUE(session) << error;
  session->start();
  const soak::PersonRun run = soak::play_level_as_person(*session, level, 600.0);
  EXPECT_TRUE(run.completed) << "level " << level + 1 << ": " << run.why << " after " << run.seconds
                             << " s";
  std::printf("level %2d: %s in %.0f s, time left %s, %d reversals, %d refuels\n", level + 1,
              run.completed ? "finished" : run.why.c_str(), run.seconds, run.time_left.c_str(),
              run.reversals, run.refuels);
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, PersonPlays, testing::Range(0, 15),
                         [](const testing::TestParamInfo<int>& i) {
                           return "Level" + std::to_string(i.param + 1);
                         });

}  // namespace
