// Real-time factor of the game played by the automated driver at 60 frames
// per second of game time: the whole fifteen-level run, and one busy level
// (sixteen traffic cars and its walkers). Run by hand or by `make bench`.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "driver/autoplay.hpp"
#include "game/content/loader.hpp"
#include "game/scenes/session.hpp"

namespace {

void play(benchmark::State& state, std::vector<int> levels) {
  // The navmesh cache is warm after the first run, as on a player's machine.
  const auto cache = std::filesystem::temp_directory_path() / "kerbside_bench_navcache";
  setenv("KERBSIDE_NAV_CACHE", cache.c_str(), 1);
  double game = 0.0, wall = 0.0;
  std::uint64_t frames = 0;
  bool all = true;
  for (auto _ : state) {
    scenes::SessionOptions o;
    o.content_dir = content::default_content_dir();
    o.echo_log = false;
    o.network = scenes::NetworkMode::Offline;
    o.seed = 1;
    std::string error;
    auto session = scenes::Session::open(o, &error);
    if (!session) {
      state.SkipWithError(error.c_str());
      return;
    }
    session->start();
    driver::AutoplayOptions a;
    a.levels = levels;
    driver::Autoplay driver(*session, a);
    const auto r = driver.run();
    game += r.game_seconds;
    wall += r.wall_seconds;
    frames += r.frames;
    all = all && r.all_completed(levels.size());
  }
  state.counters["game_s"] = game / static_cast<double>(state.iterations());
  state.counters["real_time_x"] = wall > 0.0 ? game / wall : 0.0;
  state.counters["us_per_frame"] = frames ? wall * 1e6 / static_cast<double>(frames) : 0.0;
  state.counters["completed"] = all ? 1.0 : 0.0;
}

void BM_FullRun(benchmark::State& state) {
  std::vector<int> levels;
  for (int i = 0; i < 15; ++i) levels.push_back(i);
  play(state, levels);
}
BENCHMARK(BM_FullRun)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();

// Level 15: the busiest, with sixteen cars around the bus.
void BM_BusyLevel(benchmark::State& state) {
  play(state, {14});
}
BENCHMARK(BM_BusyLevel)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
