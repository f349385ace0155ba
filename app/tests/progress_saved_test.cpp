// A run whose progress the store could not take ends saying so, non-zero;
// a store another copy of the game holds is refused with a clear line.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "app/options.hpp"
#include "app/play.hpp"
#include "engine/prefs/sqlite_prefs.hpp"
#include "engine/prefs/tests/faulty_writes.hpp"
#include "engine/prefs/tests/prefs_test_support.hpp"

namespace {

namespace fs = std::filesystem;

app::Options tutorial_on(const fs::path& prefs) {
  setenv("KERBSIDE_NAV_CACHE", "off", 1);
  const char* src = std::getenv("KERBSIDE_SOURCE_DIR");
  app::Options o;
  o.headless = true;
  o.autoplay = {0};
  o.prefs = prefs.string();
  o.content_dir = (fs::path(src ? src : ".") / "content").string();
  o.network = app::Network::Offline;
  o.quiet = true;
  return o;
}

TEST(Progress, ARunThatCouldNotSaveItEndsNonZeroAndSaysSo) {
  prefs_test::TempDir tmp;
  const fs::path path = tmp / "prefs.sqlite3";
  {
    auto opened = engine::SqlitePrefs::open(path, {});  // a store from an earlier run
    ASSERT_TRUE(opened) << opened.error;
    opened.store->set_int("UserEarning", 1000);
  }
  long open_writes = 0;  // what opening that store writes
  {
    prefs_test::FaultyWrites faults;
    auto opened = engine::SqlitePrefs::open(path, {});
    ASSERT_TRUE(opened) << opened.error;
    open_writes = faults.writes();
  }
  const app::Options o = tutorial_on(path);
  int rc = 0;
  std::string said;
  {
    prefs_test::FaultyWrites faults;
    faults.fail_from(open_writes + 1, ENOSPC);  // the disk fills up once the game is going
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    rc = app::play_headless(o);
    said = testing::internal::GetCapturedStderr();
    const std::string progress = testing::internal::GetCapturedStdout();
    EXPECT_NE(progress.find("1 of 1 levels completed"), std::string::npos) << progress;
  }
  EXPECT_NE(rc, 0);
  EXPECT_NE(said.find("kerbside: progress not saved: "), std::string::npos) << said;
  EXPECT_NE(said.find("disk full"), std::string::npos) << said;

  // With room, the same run saves and ends 0.
  testing::internal::CaptureStdout();
  EXPECT_EQ(app::play_headless(o), 0);
  testing::internal::GetCapturedStdout();
}

TEST(Progress, AStoreInUseByAnotherCopyIsRefused) {
  prefs_test::TempDir tmp;
  const fs::path path = tmp / "prefs.sqlite3";
  auto first = engine::SqlitePrefs::open(path, {});
  ASSERT_TRUE(first) << first.error;
  testing::internal::CaptureStderr();
  const int rc = app::play_headless(tutorial_on(path));
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(rc, 1);
  EXPECT_NE(said.find(path.string() + " is in use by another copy of the game"), std::string::npos)
      << said;
}

}  // namespace
