// Frame cost of the component runtime: Update dispatch and scheduled handlers.

#include <benchmark/benchmark.h>

#include "engine/core/runtime.hpp"

namespace {

struct Ticker : engine::Component {
  int ticks = 0;
  void Update() override { ++ticks; }
};

// One frame with N updating components: reports time per component.
void BM_UpdateDispatch(benchmark::State& state) {
  engine::Runtime rt;
  rt.log().set_echo(false);
  const int n = static_cast<int>(state.range(0));
  rt.register_scene("S", [n](engine::Scene& s) {
    for (int i = 0; i < n; ++i) s.create("o").add_component<Ticker>();
  });
  rt.load_scene_now("S");
  rt.step(1.0 / 60);
  for (auto _ : state) rt.step(1.0 / 60);
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["ns_per_component"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * n,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_UpdateDispatch)->Arg(10000)->Unit(benchmark::kMicrosecond);

// A frame with 10,000 handlers pending, none due: the cost of waiting work.
void BM_PendingHandlersFrame(benchmark::State& state) {
  engine::Runtime rt;
  rt.log().set_echo(false);
  rt.register_scene("S", [](engine::Scene& s) { s.create("o").add_component<Ticker>(); });
  engine::Scene& s = rt.load_scene_now("S");
  auto* t = s.find_component<Ticker>();
  for (int i = 0; i < 10000; ++i) t->schedule("h", 1e9, [] {});
  for (auto _ : state) rt.step(1.0 / 60);
  state.counters["pending"] = static_cast<double>(s.pending_handler_count());
}
BENCHMARK(BM_PendingHandlersFrame)->Unit(benchmark::kMicrosecond);

// Scheduling 10,000 handlers and running them all in one frame.
void BM_ScheduleAndRun10k(benchmark::State& state) {
  engine::Runtime rt;
  rt.log().set_echo(false);
  rt.register_scene("S", [](engine::Scene& s) { s.create("o").add_component<Ticker>(); });
  engine::Scene& s = rt.load_scene_now("S");
  auto* t = s.find_component<Ticker>();
  int ran = 0;
  for (auto _ : state) {
    for (int i = 0; i < 10000; ++i) t->schedule("h", 0.0, [&ran] { ++ran; });
    rt.step(1.0 / 60);
  }
  benchmark::DoNotOptimize(ran);
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_ScheduleAndRun10k)->Unit(benchmark::kMicrosecond);

}  // namespace
