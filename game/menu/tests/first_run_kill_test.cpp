// The first-run set-up on the real store, with the process killed at every
// one of its file writes in turn: whatever the kill leaves, the next start
// ends with the store a fresh install has, never with a marker over missing
// bus keys (which would give every bus away).

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <iostream>

#include "engine/prefs/sqlite_prefs.hpp"
#include "engine/prefs/tests/faulty_writes.hpp"
#include "engine/prefs/tests/prefs_test_support.hpp"
#include "game/menu/tests/menu_fixture.hpp"

namespace menu_test {
namespace {

namespace fs = std::filesystem;

// What the first menu start leaves, here or after any kill and a restart.
::testing::AssertionResult IsFreshInstall(const engine::PrefsStore& p) {
  std::string wrong;
  auto want = [&](const std::string& key, std::int32_t value) {
    if (p.get_int(key) != value)
      wrong +=
          " " + key + "=" + std::to_string(p.get_int(key)) + " (not " + std::to_string(value) + ")";
  };
  want("IAmRunningFirstTime", 6676);
  want("UserEarning", 1000);
  want("LevelLocked", 0);
  for (int k = 2; k <= 6; ++k) want("KivBus" + std::to_string(k), 1);
  if (wrong.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << wrong;
}

TEST_F(MenuTest, FirstRunSetUpSurvivesAKillAtEveryWrite) {
  prefs_test::TempDir tmp;
  const fs::path path = tmp / "prefs.sqlite3";
  int kills = 0;
  for (long n = 1;; ++n) {
    fs::remove_all(tmp.path());
    fs::create_directories(tmp.path());
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      prefs_test::FaultyWrites faults;
      faults.kill_at(n);
      auto opened = engine::SqlitePrefs::open(path, {});
      if (!opened) _exit(2);
      rt.set_prefs(std::move(opened.store));
      Start();
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    if (WIFEXITED(status)) {
      ASSERT_EQ(WEXITSTATUS(status), 0);
      break;  // every write of the start went through
    }
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    ++kills;
    SCOPED_TRACE("killed at write " + std::to_string(n));

    auto opened = engine::SqlitePrefs::open(path, {});
    ASSERT_TRUE(opened) << opened.error;
    if (opened.store->get_int("IAmRunningFirstTime") != 0) {
      EXPECT_TRUE(IsFreshInstall(*opened.store)) << "the marker is stored without the set-up";
    }
    rt.set_prefs(std::move(opened.store));
    Start();
    EXPECT_TRUE(IsFreshInstall(rt.prefs()));
    rt.set_prefs(std::make_unique<engine::MemoryPrefs>());  // closes the store
  }
  EXPECT_GT(kills, 5);
  std::cout << "first-run set-up: killed at each of its " << kills << " writes\n";
  RecordProperty("first_run_kills", kills);
}

}  // namespace
}  // namespace menu_test
