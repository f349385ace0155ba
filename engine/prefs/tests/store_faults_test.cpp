// The store against the world around it: a second copy of the game, a disk
// that fills up, a read-only file, a path too long, a tool holding a lock.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/prefs/sqlite_prefs.hpp"
#include "engine/prefs/tests/faulty_writes.hpp"
#include "engine/prefs/tests/prefs_test_support.hpp"

namespace {

using engine::SqlitePrefs;
using prefs_test::Captured;
using prefs_test::FaultyWrites;
using prefs_test::raw_sql;
using prefs_test::TempDir;
namespace fs = std::filesystem;

std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(SqlitePrefsFaults, SecondCopyOfTheGameIsRefusedWhileTheFirstRuns) {
  TempDir tmp;
  const fs::path path = tmp / "prefs.sqlite3";
  auto first = SqlitePrefs::open(path, {});
  ASSERT_TRUE(first) << first.error;
  first.store->set_int("UserEarning", 2200);

  // Another process, as a second copy of the game would be.
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    auto second = SqlitePrefs::open(path, {});
    if (second) {
      second.store->set_int("UserEarning", 1000);
      _exit(0);
    }
    _exit(second.error.find("in use by another copy of the game") != std::string::npos ? 3 : 4);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3) << "0: the second copy opened the store; 4: another error";

  // In this process too, and the refusal touches nothing.
  auto again = SqlitePrefs::open(path, {});
  EXPECT_FALSE(again);
  EXPECT_NE(again.error.find(path.string()), std::string::npos) << again.error;
  first.store->set_int("LevelLocked", 3);
  EXPECT_EQ(first.store->unsaved_count(), 0u);
  first.store.reset();

  auto after = SqlitePrefs::open(path, {});
  ASSERT_TRUE(after) << after.error;
  EXPECT_EQ(after.store->get_int("UserEarning"), 2200);
  EXPECT_EQ(after.store->get_int("LevelLocked"), 3);
}

TEST(SqlitePrefsFaults, AFailedOpenLeavesNothingBehind) {
  TempDir tmp;
  FaultyWrites faults;
  {
    SCOPED_TRACE("a path too long");
    const fs::path path = tmp / "new" / std::string(200, 'd') / std::string(200, 'e') /
                          std::string(200, 'f') / "prefs.sqlite3";
    auto opened = SqlitePrefs::open(path, {});
    EXPECT_FALSE(opened);
    EXPECT_NE(opened.error.find("too long"), std::string::npos) << opened.error;
    EXPECT_FALSE(fs::exists(tmp / "new"));
  }
  {
    SCOPED_TRACE("a read-only store");
    const fs::path dir = tmp / "read-only";
    fs::create_directories(dir);
    const fs::path path = dir / "prefs.sqlite3";
    raw_sql(path,
            "PRAGMA journal_mode=WAL; CREATE TABLE prefs (key TEXT PRIMARY KEY, value INTEGER NOT "
            "NULL); INSERT INTO prefs VALUES ('UserEarning', 4000);");
    const auto before = names_in(dir);
    faults.deny_writing(path.string());
    auto opened = SqlitePrefs::open(path, {});
    faults.deny_writing("");
    EXPECT_FALSE(opened);
    EXPECT_NE(opened.error.find("read-only"), std::string::npos) << opened.error;
    EXPECT_EQ(names_in(dir), before);
  }
  {
    SCOPED_TRACE("a file that cannot be made, in directories made for it");
    const fs::path path = tmp / "made" / "for" / "it" / "prefs.sqlite3";
    fs::create_directories(tmp / "made");
    faults.deny_writing(path.string());
    auto opened = SqlitePrefs::open(path, {});
    faults.deny_writing("");
    EXPECT_FALSE(opened);
    EXPECT_EQ(names_in(tmp / "made"), std::vector<std::string>{}) << "made/for was left";
  }
}

TEST(SqlitePrefsFaults, StartingOnAFullDiskSaysDiskFull) {
  for (const bool existing : {false, true}) {
    SCOPED_TRACE(existing ? "an existing store" : "a new store");
    TempDir tmp;
    const fs::path path = tmp / "prefs.sqlite3";
    if (existing) {
      auto opened = SqlitePrefs::open(path, {});
      ASSERT_TRUE(opened) << opened.error;
      opened.store->set_int("UserEarning", 4000);
    }
    const auto before = names_in(tmp.path());
    FaultyWrites faults;
    faults.limit_space(0);
    auto opened = SqlitePrefs::open(path, {});
    EXPECT_FALSE(opened);
    EXPECT_NE(opened.error.find("disk full"), std::string::npos) << opened.error;
    EXPECT_EQ(opened.error.find("I/O error"), std::string::npos) << opened.error;
    EXPECT_EQ(names_in(tmp.path()), before);
  }
}

// A nearly full disk: the log must not eat the last of the room, and saving
// goes on for as long as the store itself fits.
TEST(SqlitePrefsFaults, NearlyFullDiskKeepsSaving) {
  TempDir tmp;
  const fs::path path = tmp / "prefs.sqlite3";
  Captured captured;
  auto opened = SqlitePrefs::open(path, captured.reporter());
  ASSERT_TRUE(opened) << opened.error;
  SqlitePrefs& store = *opened.store;
  FaultyWrites faults;
  faults.limit_space(48 * 1024);
  for (int i = 1; i <= 400; ++i) {
    store.set_int("UserEarning", 1000 + i);
    store.set_int("LevelLocked", i % 16);
    ASSERT_EQ(store.unsaved_count(), 0u) << "write " << i << ": " << captured.lines.back();
  }
  EXPECT_LE(fs::file_size(path.string() + "-wal"), 48u * 1024);
  EXPECT_EQ(raw_sql(path, "SELECT value FROM prefs WHERE key = 'UserEarning'"),
            std::vector<std::string>{"1400"});
}

// After the disk filled up, saving picks up again as soon as there is room,
// and until then the end of the run is told what is missing.
TEST(SqlitePrefsFaults, SavingResumesWhenRoomReturns) {
  for (const int error : {ENOSPC, EIO}) {
    SCOPED_TRACE(error == ENOSPC ? "disk full" : "I/O error");
    TempDir tmp;
    const fs::path path = tmp / "prefs.sqlite3";
    Captured captured;
    auto opened = SqlitePrefs::open(path, captured.reporter());
    ASSERT_TRUE(opened) << opened.error;
    SqlitePrefs& store = *opened.store;
    store.set_int("UserEarning", 1000);
    FaultyWrites faults;
    faults.fail_from(1, error);
    for (int i = 1; i <= 50; ++i) store.set_int("UserEarning", 1000 + i);
    EXPECT_EQ(store.unsaved_count(), 1u);
    std::string why;
    EXPECT_FALSE(store.save_pending(&why));
    EXPECT_NE(why.find(path.string()), std::string::npos) << why;
    EXPECT_NE(why.find(error == ENOSPC ? "disk full" : "I/O error"), std::string::npos) << why;
    EXPECT_EQ(raw_sql(path, "SELECT value FROM prefs"), std::vector<std::string>{"1000"});

    faults.heal();
    EXPECT_TRUE(store.save_pending(&why)) << why;
    EXPECT_EQ(raw_sql(path, "SELECT value FROM prefs"), std::vector<std::string>{"1050"});
    store.set_int("UserEarning", 1051);
    EXPECT_EQ(raw_sql(path, "SELECT value FROM prefs"), std::vector<std::string>{"1051"});
  }
}

// A support tool holding the write lock must not freeze a frame: the write
// is kept in memory at once and saved once the lock is gone.
TEST(SqlitePrefsFaults, AWriteNeverWaitsForAToolsLock) {
  TempDir tmp;
  const fs::path path = tmp / "prefs.sqlite3";
  Captured captured;
  auto opened = SqlitePrefs::open(path, captured.reporter());
  ASSERT_TRUE(opened) << opened.error;
  SqlitePrefs& store = *opened.store;
  store.set_int("UserEarning", 1000);

  sqlite3* tool = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &tool), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(tool, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  // The tool lets go a little later by itself. A store that waits for it
  // would get its write in; one that does not keeps it for later.
  std::thread release([tool] {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    sqlite3_exec(tool, "ROLLBACK", nullptr, nullptr, nullptr);
  });
  store.set_int("UserEarning", 1200);
  const std::size_t unsaved = store.unsaved_count();
  release.join();
  sqlite3_close(tool);
  EXPECT_EQ(unsaved, 1u) << "the write waited for the tool's lock";
  EXPECT_EQ(captured.count_containing("could not save \"UserEarning\" = 1200"), 1);

  store.set_int("LevelLocked", 2);
  EXPECT_EQ(store.unsaved_count(), 0u);
  EXPECT_EQ(raw_sql(path, "SELECT key, value FROM prefs ORDER BY key"),
            (std::vector<std::string>{"LevelLocked|2", "UserEarning|1200"}));
}

}  // namespace
