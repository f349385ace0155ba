// The writes of a whole 15-level run, recorded from the automated driver,
// replayed into the real store with the process killed at every file write
// in turn, and with every write in turn failing as on a full or broken disk.
// Also: a damaged first-run marker never wipes the player's progress.

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "engine/prefs/sqlite_prefs.hpp"
#include "engine/prefs/tests/faulty_writes.hpp"
#include "engine/prefs/tests/prefs_test_support.hpp"
#include "game/scenes/autoplay.hpp"
#include "game/scenes/session.hpp"
#include "game/scenes/tests/test_session.hpp"

namespace {

namespace fs = std::filesystem;
using Values = std::map<std::string, std::int32_t>;
// One call of the store: a set_int, or a set_ints that must land as one.
using Group = std::vector<std::pair<std::string, std::int32_t>>;

class RecordingStore : public engine::MemoryPrefs {
 public:
  void set_int(std::string_view key, std::int32_t value) override {
    groups.push_back({{std::string(key), value}});
    MemoryPrefs::set_int(key, value);
  }
  void set_ints(std::span<const engine::PrefsWrite> writes) override {
    Group g;
    for (const auto& w : writes) {
      g.emplace_back(std::string(w.key), w.value);
      MemoryPrefs::set_int(w.key, w.value);
    }
    groups.push_back(std::move(g));
  }
  std::vector<Group> groups;
};

// Every store call of the driver's run through all fifteen levels, from a
// fresh install (so the first-run set-up is among them).
const std::vector<Group>& run_writes() {
  static const std::vector<Group> groups = [] {
    std::string error;
    auto session = scenes::Session::open(scenes_test::test_options(), &error);
    if (!session) throw std::runtime_error(error);
    auto store = std::make_unique<RecordingStore>();
    RecordingStore* recorder = store.get();
    session->runtime().set_prefs(std::move(store));
    session->start();
    scenes::AutoplayOptions a;
    for (int i = 0; i < 15; ++i) a.levels.push_back(i);
    scenes::Autoplay driver(*session, a);
    if (!driver.run().all_completed(15)) throw std::runtime_error("the run fell short");
    return recorder->groups;
  }();
  return groups;
}

void replay(engine::PrefsStore& store, const Group& g) {
  if (g.size() == 1) {
    store.set_int(g[0].first, g[0].second);
    return;
  }
  std::vector<engine::PrefsWrite> writes;
  for (const auto& [k, v] : g) writes.push_back({k, v});
  store.set_ints(writes);
}

// What the store holds after the first `n` groups.
Values after(std::size_t n) {
  Values v;
  for (std::size_t i = 0; i < n; ++i)
    for (const auto& [k, value] : run_writes()[i]) v[k] = value;
  return v;
}

// The store's file as a support tool sees it.
Values on_disk(const fs::path& path) {
  Values v;
  for (const auto& row : prefs_test::raw_sql(path, "SELECT key, value FROM prefs")) {
    const auto bar = row.rfind('|');
    v[row.substr(0, bar)] = std::stoi(row.substr(bar + 1));
  }
  return v;
}

// The file holds exactly the first n groups for some n in [from, to].
::testing::AssertionResult HoldsAPrefix(const Values& held, std::size_t from, std::size_t to) {
  for (std::size_t n = from; n <= to; ++n)
    if (held == after(n)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the store holds no whole prefix of the run's writes "
                                       << from << ".." << to << " (" << held.size() << " keys)";
}

TEST(RunWrites, EveryAcknowledgedWriteSurvivesAKillAtEveryFileWrite) {
  const auto& groups = run_writes();
  ASSERT_GT(groups.size(), 30u);
  prefs_test::TempDir tmp(prefs_test::fast_temp_base());
  const fs::path path = tmp / "prefs.sqlite3";
  int kills = 0;
  for (long n = 1;; ++n) {
    fs::remove_all(tmp.path());
    fs::create_directories(tmp.path());
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(fds[0]);
      prefs_test::FaultyWrites faults;
      faults.kill_at(n);
      auto opened = engine::SqlitePrefs::open(path, {});
      if (!opened) _exit(2);
      for (std::uint32_t i = 0; i < groups.size(); ++i) {
        replay(*opened.store, groups[i]);
        if (opened.store->unsaved_count() != 0) _exit(3);
        const std::uint32_t done = i + 1;
        if (write(fds[1], &done, sizeof done) != sizeof done) _exit(4);
      }
      _exit(0);
    }
    close(fds[1]);
    std::uint32_t acknowledged = 0, v = 0;
    while (read(fds[0], &v, sizeof v) == sizeof v) acknowledged = v;
    close(fds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    if (WIFEXITED(status)) {
      ASSERT_EQ(WEXITSTATUS(status), 0) << "at write " << n;
      ASSERT_EQ(acknowledged, groups.size());
      break;
    }
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    ++kills;
    SCOPED_TRACE("killed at write " + std::to_string(n));
    prefs_test::Captured captured;
    auto opened = engine::SqlitePrefs::open(path, captured.reporter());
    ASSERT_TRUE(opened) << opened.error;
    EXPECT_TRUE(captured.lines.empty()) << captured.lines[0];
    opened.store.reset();
    // The call in flight may or may not have landed, but never in part.
    ASSERT_TRUE(HoldsAPrefix(on_disk(path), acknowledged,
                             std::min<std::size_t>(acknowledged + 1, groups.size())));
  }
  EXPECT_GT(kills, static_cast<int>(groups.size()));
  std::cout << "15-level run: " << groups.size() << " store calls, killed at each of its " << kills
            << " file writes\n";
  RecordProperty("run_kills", kills);
}

TEST(RunWrites, DiskFullAndIoErrorAtEveryFileWrite) {
  const auto& groups = run_writes();
  prefs_test::TempDir tmp(prefs_test::fast_temp_base());
  const fs::path path = tmp / "prefs.sqlite3";
  // How many file writes the run makes when nothing goes wrong.
  long total = 0;
  {
    prefs_test::FaultyWrites faults;
    auto opened = engine::SqlitePrefs::open(path, {});
    ASSERT_TRUE(opened) << opened.error;
    faults.reset();
    for (const auto& g : groups) replay(*opened.store, g);
    total = faults.writes();
  }
  ASSERT_GT(total, 30);
  int faults_run = 0;
  for (const int error : {ENOSPC, EIO}) {
    const std::string name = error == ENOSPC ? "disk full" : "I/O error";
    for (const bool lasting : {false, true}) {
      for (long n = 1; n <= total; ++n) {
        SCOPED_TRACE(name + (lasting ? " from" : " at") + " write " + std::to_string(n));
        fs::remove_all(tmp.path());
        fs::create_directories(tmp.path());
        prefs_test::FaultyWrites faults;
        auto opened = engine::SqlitePrefs::open(path, {});
        ASSERT_TRUE(opened) << opened.error;
        engine::SqlitePrefs& store = *opened.store;
        faults.reset();
        faults.fail_from(n, error, lasting ? -1 : 1);
        std::size_t saved = 0;  // calls acknowledged as stored before the trouble
        for (const auto& g : groups) {
          replay(store, g);
          if (store.unsaved_count() == 0 && saved == static_cast<std::size_t>(&g - &groups[0]))
            ++saved;
        }
        std::string why;
        ++faults_run;
        if (!lasting) {
          // One bad write: the store gets over it and the run ends saved.
          EXPECT_TRUE(store.save_pending(&why)) << why;
          opened.store.reset();
          EXPECT_TRUE(on_disk(path) == after(groups.size()));
          continue;
        }
        // The disk stays bad: the end of the run is told, by name.
        EXPECT_FALSE(store.save_pending(&why));
        EXPECT_NE(why.find(name), std::string::npos) << why;
        EXPECT_TRUE(HoldsAPrefix(on_disk(path), saved, groups.size()));
        // Room again: everything the run did is saved.
        faults.heal();
        EXPECT_TRUE(store.save_pending(&why)) << why;
        opened.store.reset();
        EXPECT_TRUE(on_disk(path) == after(groups.size()));
      }
    }
  }
  std::cout << "15-level run: " << total << " file writes, disk full and I/O error at each, "
            << "once and for good (" << faults_run << " runs)\n";
  RecordProperty("fault_runs", faults_run);
}

// A first-run marker a tool left as NULL, text or a fraction: the store is
// set aside as it was, named in the notice, never initialised over.
TEST(DamagedMarker, NeverWipesTheProgressItSitsIn) {
  for (const std::string marker : {"NULL", "'yes'", "0.5"}) {
    SCOPED_TRACE(marker);
    prefs_test::TempDir tmp;
    const fs::path path = tmp / "prefs.sqlite3";
    prefs_test::raw_sql(path,
                        "CREATE TABLE prefs (key TEXT PRIMARY KEY, value);"
                        "INSERT INTO prefs VALUES ('UserEarning', 5200), ('LevelLocked', 7),"
                        " ('KivBus3', 0), ('KivBus2', 1), ('IAmRunningFirstTime', " +
                            marker + ");");
    auto o = scenes_test::test_options();
    o.prefs_path = path;
    o.capture_log = true;
    std::string error;
    testing::internal::CaptureStderr();
    auto session = scenes::Session::open(o, &error);
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(session) << error;
    session->start();
    session->runtime().step(1.0 / 60);

    fs::path aside;
    for (const auto& e : fs::directory_iterator(tmp.path()))
      if (e.path().filename().string().rfind("prefs.sqlite3.damaged-", 0) == 0) aside = e.path();
    ASSERT_FALSE(aside.empty()) << "the damaged store was not set aside";
    EXPECT_EQ(
        prefs_test::raw_sql(aside,
                            "SELECT key, value FROM prefs WHERE key <> "
                            "'IAmRunningFirstTime' ORDER BY key"),
        (std::vector<std::string>{"KivBus2|1", "KivBus3|0", "LevelLocked|7", "UserEarning|5200"}));
    EXPECT_NE(said.find(path.string() + " "), std::string::npos) << said;
    EXPECT_NE(said.find(aside.string()), std::string::npos) << said;
  }
}

}  // namespace
