// The preferences store: a read served from memory and a committed write.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/prefs/sqlite_prefs.hpp"

namespace {

namespace fs = std::filesystem;

// The keys the game keeps, so the map is the size it has in play.
constexpr std::array<std::string_view, 15> kKeys = {"UserEarning", "LevelLocked",
                                                    "SelectedBus", "KivBus1",
                                                    "KivBus2",     "KivBus3",
                                                    "KivBus4",     "KivBus5",
                                                    "KivBus6",     "ControllerType",
                                                    "rewardvdo",   "fillfuel",
                                                    "repairbus",   "IAmRunningFirstTime",
                                                    "missing key"};

// Owns a temporary directory and the store opened inside it. If opening fails, get() returns null
// and error() holds the reason, so each benchmark checks get() before its loop.
class BenchStore {
 public:
  BenchStore() {
    std::string pattern = (fs::temp_directory_path() / "kerbside-bench-prefs-XXXXXX").string();
    // mkdtemp rewrites the trailing X characters in place. dir_ is set only on success, so the
    // destructor removes nothing but a directory made here.
    if (mkdtemp(pattern.data())) dir_ = pattern;
    auto opened = engine::SqlitePrefs::open(dir_ / "prefs.sqlite3", {});
    error_ = opened.error;
    store_ = std::move(opened.store);
    if (!store_) return;
    // Stops one short of the end: the first 14 keys get the values 0 to 13, and the last stays
    // unset so that the read loop also covers a lookup that finds nothing.
    for (std::size_t i = 0; i + 1 < kKeys.size(); ++i) {
      store_->set_int(kKeys[i], static_cast<int>(i));
    }
  }
  ~BenchStore() {
    // The store goes first, because members are destroyed only after this body and the files would
    // otherwise be removed under an open store.
    store_.reset();
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }
  engine::SqlitePrefs* get() { return store_.get(); }
  const std::string& error() const { return error_; }

 private:
  fs::path dir_;
  std::unique_ptr<engine::SqlitePrefs> store_;
  std::string error_;
};

void BM_PrefsRead(benchmark::State& state) {
  BenchStore bench;
  if (!bench.get()) {
    state.SkipWithError(bench.error().c_str());
    return;
  }
  // Through the interface, as game code reads it.
  const engine::PrefsStore& store = *bench.get();
  std::size_t i = 0;
  for (auto _ : state) {
    // DoNotOptimize keeps the compiler from dropping a read whose result is unused.
    benchmark::DoNotOptimize(store.get_int(kKeys[i]));
    if (++i == kKeys.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PrefsRead);

void BM_PrefsCommittedWrite(benchmark::State& state) {
  BenchStore bench;
  if (!bench.get()) {
    state.SkipWithError(bench.error().c_str());
    return;
  }
  engine::PrefsStore& store = *bench.get();
  std::int32_t coins = 1000;
  for (auto _ : state) {
    // The value changes on each pass, starting at 1001, so no write repeats the one before it.
    store.set_int("UserEarning", ++coins);
  }
  state.SetItemsProcessed(state.iterations());
  // Checked once after the loop, which keeps the check out of the timing.
  if (bench.get()->unsaved_count() != 0) state.SkipWithError("writes failed");
}
BENCHMARK(BM_PrefsCommittedWrite)->Unit(benchmark::kMicrosecond);

}  // namespace
