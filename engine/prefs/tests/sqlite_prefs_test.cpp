/*
 * Exercises the on-disk preferences store through its public calls: plain values and keys, damaged
 * files, unusable paths, seeded values and writes that fail mid-run. Many tests write or seed a
 * file in a scratch directory, open a store on it, then look again through a second open or a raw
 * SQL connection, so that values held in memory are not mistaken for values on disk. An open store
 * holds an exclusive lock, so it has to be destroyed before the same path is opened again; the
 * inner scopes and reset() calls do that. A Captured has to outlive the store whose reporter
 * points into it.
 */
#include "engine/prefs/sqlite_prefs.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine/prefs/tests/prefs_test_support.hpp"

namespace {

using engine::SqlitePrefs;
using prefs_test::Captured;
using prefs_test::raw_sql;
using prefs_test::read_bytes;
using prefs_test::TempDir;
using prefs_test::write_bytes;
namespace fs = std::filesystem;

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

// Failures are recorded with EXPECT because ASSERT cannot be used in a function that returns a
// value, so the result may be null and callers check it before use. Without a Captured the store
// gets an empty reporter. A store that was set aside counts as a failure too, which makes this
// unfit for tests that expect damage.
std::unique_ptr<SqlitePrefs> open_ok(const fs::path& path, Captured* captured = nullptr) {
  auto opened = SqlitePrefs::open(path, captured ? captured->reporter() : engine::PrefsReporter{});
  EXPECT_TRUE(opened) << opened.error;
  EXPECT_TRUE(opened.set_aside_to.empty()) << opened.set_aside_to;
  return std::move(opened.store);
}

TEST(SqlitePrefs, ValuesSurviveReopen) {
  TempDir tmp;
  // Neither "deep" nor "er" exists yet, so the open has to create both levels.
  const fs::path path = tmp / "deep/er/prefs.sqlite3";
  {
    auto store = open_ok(path);
    ASSERT_TRUE(store);
    EXPECT_TRUE(fs::is_directory(path.parent_path()));
    // A missing key reads as 0, the same as a stored 0; has_key is what tells them apart, as the
    // KivBus2 checks below show from the other side.
    EXPECT_EQ(store->get_int("UserEarning"), 0);
    EXPECT_FALSE(store->has_key("UserEarning"));
    store->set_int("UserEarning", 1000);
    store->set_int("UserEarning", 2500);  // the latest write wins
    store->set_int("LevelLocked", 15);
    store->set_int("KivBus2", 0);  // a stored 0 is still a key
    store->set_int("low", kMin);
    store->set_int("high", kMax);
  }
  // The first store went out of scope above and gave up its lock, so these values come from the
  // file and not from the first store's memory.
  auto store = open_ok(path);
  ASSERT_TRUE(store);
  EXPECT_EQ(store->get_int("UserEarning"), 2500);
  EXPECT_EQ(store->get_int("LevelLocked"), 15);
  EXPECT_EQ(store->get_int("low"), kMin);
  EXPECT_EQ(store->get_int("high"), kMax);
  EXPECT_TRUE(store->has_key("KivBus2"));
  EXPECT_EQ(store->get_int("KivBus2"), 0);
  EXPECT_FALSE(store->has_key("SelectedBus"));
  EXPECT_EQ(store->get_int("SelectedBus"), 0);
}

TEST(SqlitePrefs, FileIsAPlainTableInWalMode) {
  TempDir tmp;
  const fs::path path = tmp / "prefs.sqlite3";
  auto store = open_ok(path);
  ASSERT_TRUE(store);
  store->set_int("ControllerType", 2);
  // What support tools rely on: one table of (key, value), readable while
  // the game has the store open.
  EXPECT_EQ(raw_sql(path, "PRAGMA journal_mode"), std::vector<std::string>{"wal"});
  // Each row reads name, type, notnull, pk. The key column shows notnull 0 although it is the
  // primary key, because SQLite does not imply NOT NULL for a TEXT primary key. The word notnull
  // is quoted since it is also an SQL keyword.
  EXPECT_EQ(raw_sql(path, "SELECT name, type, \"notnull\", pk FROM pragma_table_info('prefs')"),
            (std::vector<std::string>{"key|TEXT|0|1", "value|INTEGER|1|0"}));
  EXPECT_EQ(raw_sql(path, "SELECT key, value FROM prefs"),
            std::vector<std::string>{"ControllerType|2"});
}

TEST(SqlitePrefs, KeysAreCaseSensitive) {
  TempDir tmp;
  const fs::path path = tmp / "prefs.sqlite3";
  {
    auto store = open_ok(path);
    ASSERT_TRUE(store);
    store->set_int("SelectedBus", 3);
    store->set_int("selectedbus", 5);
    // Two spellings are stored and a third is not, so a lookup that folded case would find a key
    // here, and the two stored values would collapse into one after the reopen.
    EXPECT_FALSE(store->has_key("SELECTEDBUS"));
  }
  auto store = open_ok(path);
  ASSERT_TRUE(store);
  EXPECT_EQ(store->get_int("SelectedBus"), 3);
  EXPECT_EQ(store->get_int("selectedbus"), 5);
  EXPECT_EQ(store->get_int("SELECTEDBUS"), 0);
}

TEST(SqlitePrefs, KeysAreStoredVerbatim) {
  const std::vector<std::string> keys = {
      "it's",
      "say \"hi\"",
      "a;b",
      "'); DROP TABLE prefs; --",
      "x' OR '1'='1",
      "",
      " padded ",
      "\xD0\xBA\xD0\xBB\xD1\x8E\xD1\x87",  // UTF-8, not ASCII
      "100",
  };
  TempDir tmp;
  const fs::path path = tmp / "prefs.sqlite3";
  {
    auto store = open_ok(path);
    ASSERT_TRUE(store);
    // Each key gets its index plus one, so a mix-up between keys shows as a wrong value and a lost
    // key shows as 0.
    for (std::size_t i = 0; i < keys.size(); ++i) store->set_int(keys[i], static_cast<int>(i) + 1);
  }
  auto store = open_ok(path);
  ASSERT_TRUE(store);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(store->get_int(keys[i]), static_cast<int>(i) + 1) << "key [" << keys[i] << "]";
  }
  // The row count catches keys that were merged or split on the way to the file, which the lookups
  // alone could miss.
  EXPECT_EQ(raw_sql(path, "SELECT count(*) FROM prefs"),
            std::vector<std::string>{std::to_string(keys.size())});
  // Inside an SQL literal a doubled quote stands for one quote, so this looks for the key '); DROP
  // TABLE prefs; -- exactly as given. It sits at index 3 and therefore holds 4.
  EXPECT_EQ(raw_sql(path, "SELECT value FROM prefs WHERE key = '''); DROP TABLE prefs; --'"),
            std::vector<std::string>{"4"});
}

// ---------------------------------------------------------------------------
// Damaged stores

std::string random_bytes(std::size_t n, unsigned seed) {
  // A fixed seed gives the same bytes on each run, so a failing case can be repeated.
  std::mt19937 gen(seed);
  std::string out(n, '\0');
  for (auto& c : out) c = static_cast<char>(gen() & 0xff);
  return out;
}

// The bytes of a real store with enough rows to span several pages.
std::string real_store_bytes(const TempDir& tmp) {
  const fs::path scratch = tmp / "scratch.sqlite3";
  {
    auto store = open_ok(scratch);
    // An empty result keeps damage_cases from crashing: its edits are guarded by size checks and
    // substr(0, n) accepts an empty string. The size assertion in the damage test then reports the
    // problem.
    if (!store) return {};
    for (int i = 0; i < 400; ++i) store->set_int("key number " + std::to_string(i), i);
  }
  // Read after the store is closed, because in WAL mode recent commits may still be in the -wal
  // file while a connection is open.
  return read_bytes(scratch);
}

std::string store_made_by(const TempDir& tmp, const std::string& sql) {
  const fs::path scratch = tmp / "tool.sqlite3";
  // The scratch name is shared by several cases, so the previous database has to go or CREATE
  // TABLE prefs would fail on the second use. Removing a file that does not exist is not an error
  // here.
  fs::remove(scratch);
  raw_sql(scratch, sql);
  return read_bytes(scratch);
}

// One damaged input: the bytes are written as the store file, and the name labels failures in the
// test trace.
struct DamageCase {
  std::string name;
  std::string bytes;
  std::string wal;       // left next to it as "-wal" when not empty
  bool foreign = false;  // never a store: refused where the player chose the path
};

// A store of the right shape, seeded by a tool with progress and one value
// that is not a whole number.
std::string progress_with(const TempDir& tmp, const std::string& marker) {
  // The marker is spliced in as SQL source, so callers pass NULL, 'yes' or x'00' with their SQL
  // quoting. The value column has neither a type nor NOT NULL, which lets SQLite keep the marker
  // just as written, NULL included.
  return store_made_by(tmp,
                       "CREATE TABLE prefs (key TEXT PRIMARY KEY, value);"
                       "INSERT INTO prefs VALUES ('UserEarning', 5200), ('LevelLocked', 7),"
                       " ('KivBus3', 0), ('IAmRunningFirstTime', " +
                           marker + ");");
}

std::vector<DamageCase> damage_cases(const TempDir& tmp) {
  const std::string real = real_store_bytes(tmp);
  std::string bad_page = real;
  if (bad_page.size() > 3 * 4096) {
    const std::string noise = random_bytes(4096, 7);
    // Overwrites bytes 8192 to 12287 and keeps the length, so the file header and the first 8 KiB
    // still look like a real store and the damage lies deeper in.
    bad_page.replace(2 * 4096, 4096, noise);
  }
  std::string bad_header = real;
  // The page size is a big-endian 16-bit number at offset 16, so these bytes read as 0x0300 = 768,
  // which is invalid because it is not a power of two. The explicit length of 2 is needed since
  // the second byte is a NUL, which would otherwise end the string.
  if (bad_header.size() > 100) bad_header.replace(16, 2, "\x03\x00", 2);  // page size 3 bytes
  // The flag follows what the file once was: noise, text and another program's tables are foreign,
  // while cut or overwritten copies of a real store and misshapen prefs tables are not.
  return {
      {"random bytes", random_bytes(20000, 1), {}, true},
      {"random bytes with a journal", random_bytes(8192, 2), random_bytes(5000, 3), true},
      {"short text", "not a database\n", {}, true},
      {"a city.json", "{\"name\": \"city\", \"roads\": []}\n", {}, true},
      {"truncated to half", real.substr(0, real.size() / 2), {}},
      {"truncated to one page", real.substr(0, 4096), {}},
      {"truncated inside the header", real.substr(0, 60), {}},
      {"page overwritten", bad_page, {}},
      {"bad header", bad_header, {}},
      {"prefs with another column",
       store_made_by(tmp,
                     "CREATE TABLE prefs (key TEXT PRIMARY KEY, value INTEGER NOT NULL, note TEXT);"
                     "INSERT INTO prefs VALUES ('UserEarning', 5, 'x');"),
       {}},
      {"prefs without a primary key",
       store_made_by(tmp,
                     "CREATE TABLE prefs (key TEXT, value INTEGER);"
                     "INSERT INTO prefs VALUES ('UserEarning', 5);"),
       {}},
      {"prefs with other column names",
       store_made_by(tmp, "CREATE TABLE prefs (name TEXT PRIMARY KEY, amount INTEGER);"),
       {}},
      {"prefs is a view",
       store_made_by(tmp,
                     "CREATE TABLE t (key TEXT PRIMARY KEY, value INTEGER);"
                     "CREATE VIEW prefs AS SELECT key, value FROM t;"),
       {}},
      {"another program's database",
       store_made_by(tmp, "CREATE TABLE contacts (name TEXT, phone TEXT);"),
       {},
       true},
      {"a NULL first-run marker", progress_with(tmp, "NULL"), {}},
      {"a text first-run marker", progress_with(tmp, "'yes'"), {}},
      {"a fractional first-run marker", progress_with(tmp, "0.5"), {}},
      {"a blob", progress_with(tmp, "x'00'"), {}},
  };
}

// At the game's own location everything damaged is set aside; where the
// player pointed the game, a file that was never a store is left untouched
// and refused, and a damaged store is set aside as at home.
TEST(SqlitePrefs, DamagedStoreIsSetAsideAndAFreshOneStarted) {
  TempDir tmp;
  const auto cases = damage_cases(tmp);
  // Guards the "page overwritten" case: at 12288 bytes or less damage_cases skips the overwrite,
  // and an intact store would be tested as a damaged one. It reads the scratch file that
  // damage_cases leaves in tmp.
  ASSERT_GT(read_bytes(tmp / "scratch.sqlite3").size(), 3u * 4096)
      << "the sample store is too small";
  int n = 0;
  for (const auto where : {engine::StoreLocation::Own, engine::StoreLocation::Chosen})
    for (const auto& c : cases) {
      const bool own = where == engine::StoreLocation::Own;
      SCOPED_TRACE(c.name + (own ? " at the own location" : " at a chosen path"));
      // A numbered directory per run keeps the two passes over the same cases apart and makes the
      // file count below exact.
      const fs::path dir = tmp / ("case " + std::to_string(n++));
      fs::create_directories(dir);
      const fs::path path = dir / "prefs.sqlite3";
      write_bytes(path, c.bytes);
      // SQLite looks for a log under exactly this name, so the noise is found as the store's own
      // journal and has to travel with it when it is moved.
      if (!c.wal.empty()) write_bytes(path.string() + "-wal", c.wal);

      Captured captured;
      auto opened = SqlitePrefs::open(path, captured.reporter(), where);
      if (c.foreign && !own) {
        EXPECT_FALSE(opened);
        EXPECT_NE(opened.error.find(path.string()), std::string::npos) << opened.error;
        EXPECT_NE(opened.error.find("left as it is"), std::string::npos) << opened.error;
        EXPECT_TRUE(read_bytes(path) == c.bytes) << "the file was changed";
        std::size_t files = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++files;
        // One file, or two with the journal: a refused open must leave no -shm or other helper
        // file behind.
        EXPECT_EQ(files, c.wal.empty() ? 1u : 2u) << "nothing made beside it";
        continue;
      }
      ASSERT_TRUE(opened) << opened.error;
      const std::string moved = opened.set_aside_to.string();
      ASSERT_FALSE(moved.empty());
      // Searching backwards from position 0 can match only at the start, so this is a prefix test.
      EXPECT_EQ(moved.rfind(path.string() + ".damaged-", 0), 0u) << moved;
      EXPECT_TRUE(read_bytes(moved) == c.bytes) << "the bytes were not kept as found";
      if (!c.wal.empty()) {
        EXPECT_TRUE(read_bytes(moved + "-wal") == c.wal);
      }

      // One line names both places, and the caller gets the line the log got.
      ASSERT_EQ(opened.notices.size(), 1u);
      const std::string& line = opened.notices[0];
      // The trailing space matters: the new name itself begins with the old path, so without the
      // space the moved file's name alone would satisfy this check.
      EXPECT_NE(line.find(path.string() + " "), std::string::npos) << line;
      EXPECT_NE(line.find(moved), std::string::npos) << line;
      EXPECT_EQ(line.find('\n'), std::string::npos);
      EXPECT_EQ(captured.lines, opened.notices);

      auto& store = *opened.store;
      EXPECT_FALSE(store.has_key("UserEarning"));
      EXPECT_FALSE(store.has_key("key number 1"));
      store.set_int("UserEarning", 1000);
      // Frees the lock before the path is opened again. The reference named store dangles from
      // here on and must not be used.
      opened.store.reset();
      auto again = open_ok(path);
      ASSERT_TRUE(again);
      EXPECT_EQ(again->get_int("UserEarning"), 1000);
    }
}

TEST(SqlitePrefs, SettingAsideTwiceKeepsBothCopies) {
  TempDir tmp;
  const fs::path path = tmp / "prefs.sqlite3";
  // Different seeds and lengths make the two copies impossible to confuse.
  const std::string first = random_bytes(5000, 11), second = random_bytes(6000, 12);
  write_bytes(path, first);
  auto a = SqlitePrefs::open(path, {}, engine::StoreLocation::Own);
  ASSERT_TRUE(a) << a.error;
  a.store.reset();
  write_bytes(path, second);
  auto b = SqlitePrefs::open(path, {}, engine::StoreLocation::Own);
  ASSERT_TRUE(b) << b.error;
  // The second move follows the first within moments, so the names have to differ even if their
  // time stamps do not.
  ASSERT_NE(a.set_aside_to, b.set_aside_to);
  EXPECT_EQ(read_bytes(a.set_aside_to), first);
  EXPECT_EQ(read_bytes(b.set_aside_to), second);
}

TEST(SqlitePrefs, EmptyFileIsAFreshStoreNotDamage) {
  TempDir tmp;
  const fs::path path = tmp / "prefs.sqlite3";
  write_bytes(path, "");
  // SQLite treats a zero-length file as an empty database; open_ok also fails the test if the file
  // was set aside.
  auto store = open_ok(path);
  ASSERT_TRUE(store);
  store->set_int("a", 1);
  EXPECT_EQ(raw_sql(path, "SELECT value FROM prefs WHERE key = 'a'"),
            std::vector<std::string>{"1"});
}

TEST(SqlitePrefs, UnusableLocationIsACleanError) {
  TempDir tmp;
  write_bytes(tmp / "plain-file", "x");
  fs::create_directories(tmp / "a-directory");
  struct Case {
    std::string name;
    fs::path path;
  };
  // Each path fails at a different step: a plain file where a directory is needed, directly or one
  // level up, a place in /proc where the kernel refuses new directories, and a directory where the
  // file should be.
  std::vector<Case> cases = {
      {"parent is a file", tmp / "plain-file" / "prefs.sqlite3"},
      {"ancestor is a file", tmp / "plain-file" / "kerbside" / "prefs.sqlite3"},
      {"directory cannot be created", "/proc/self/kerbside-prefs-test/prefs.sqlite3"},
      {"store path is a directory", tmp / "a-directory"},
  };
  if (geteuid() != 0) {
    // Permission bits do not stop root, so this case only means something otherwise.
    fs::create_directories(tmp / "read-only");
    // Read and execute without write: the directory can be entered and listed, but no file can be
    // created in it.
    fs::permissions(tmp / "read-only", fs::perms::owner_read | fs::perms::owner_exec);
    cases.push_back({"directory is read-only", tmp / "read-only" / "prefs.sqlite3"});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Captured captured;
    auto opened = SqlitePrefs::open(c.path, captured.reporter());
    EXPECT_FALSE(opened);
    EXPECT_EQ(opened.store, nullptr);
    EXPECT_NE(opened.error.find(c.path.string()), std::string::npos) << opened.error;
    EXPECT_EQ(opened.error.find('\n'), std::string::npos);
    EXPECT_TRUE(opened.set_aside_to.empty());
  }
  EXPECT_EQ(read_bytes(tmp / "plain-file"), "x");
  EXPECT_TRUE(fs::is_directory(tmp / "a-directory"));
  std::error_code ec;
  // Gives write permission back so the scratch directory can be cleaned up. Under root the
  // directory was not created, and the error_code form lets that pass without throwing.
  fs::permissions(tmp / "read-only", fs::perms::owner_all, ec);
}

TEST(SqlitePrefs, SeededValuesOutsideInt32AreClampedAndReportedOnce) {
  TempDir tmp;
  const fs::path path = tmp / "prefs.sqlite3";
  raw_sql(path,
          "CREATE TABLE prefs (key TEXT PRIMARY KEY, value INTEGER NOT NULL);"
          "INSERT INTO prefs VALUES ('UserEarning', 5000000000), ('debt', -5000000000),"
          " ('edge', 2147483647), ('low edge', -2147483648), ('LevelLocked', 7);");
  // Used for both opens: 5000000000 is above the 32-bit maximum and becomes 2147483647,
  // -5000000000 becomes the minimum, and the two exact limits stay as they are.
  const struct {
    const char* key;
    std::int32_t value;
  } expected[] = {{"UserEarning", kMax},
                  {"debt", kMin},
                  {"edge", kMax},
                  {"low edge", kMin},
                  {"LevelLocked", 7}};
  {
    Captured captured;
    auto store = open_ok(path, &captured);
    ASSERT_TRUE(store);
    for (const auto& e : expected) EXPECT_EQ(store->get_int(e.key), e.value) << e.key;
    ASSERT_EQ(captured.lines.size(), 1u);
    const std::string& line = captured.lines[0];
    EXPECT_NE(line.find(path.string()), std::string::npos) << line;
    for (const char* named : {"UserEarning", "debt"}) {
      EXPECT_NE(line.find(named), std::string::npos) << line;
    }
    // One search covers both "edge" and "low edge", since the second contains the first.
    EXPECT_EQ(line.find("edge"), std::string::npos) << "in-range values are not corrections";
  }
  // The corrections were stored, so the next start reads the same and says nothing.
  Captured captured;
  auto store = open_ok(path, &captured);
  ASSERT_TRUE(store);
  for (const auto& e : expected) EXPECT_EQ(store->get_int(e.key), e.value) << e.key;
  EXPECT_TRUE(captured.lines.empty());
  // Asks the file directly, because clamping at load alone would give the right get_int results
  // while leaving 5000000000 on disk.
  EXPECT_EQ(raw_sql(path, "SELECT value FROM prefs WHERE key = 'UserEarning'"),
            std::vector<std::string>{"2147483647"});
}

// ---------------------------------------------------------------------------
// Writes that fail while the game runs

// Makes every file write of this process fail as on a full disk (EFBIG),
// until destroyed.
class NoRoomForWrites {
 public:
  // A write past RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process; once ignored, the
  // write returns EFBIG instead. The signal is therefore ignored before the limit drops. Only the
  // soft limit is set to 0, so the destructor can raise it again without privileges.
  NoRoomForWrites() {
    getrlimit(RLIMIT_FSIZE, &saved_);
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit none = saved_;
    none.rlim_cur = 0;
    setrlimit(RLIMIT_FSIZE, &none);
  }
  // Undoes the steps in reverse: the limit goes up first, so no write can meet the default signal
  // action while it is still 0.
  ~NoRoomForWrites() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, old_handler_);
  }

 private:
  rlimit saved_{};
  void (*old_handler_)(int) = nullptr;
};

TEST(SqlitePrefs, FailedWriteKeepsTheValueAndIsReported) {
  TempDir tmp;
  const fs::path path = tmp / "prefs.sqlite3";
  // Declared outside the inner scope because the store's reporter keeps a pointer to it and may be
  // called for as long as the store lives.
  Captured captured;
  {
    auto store = open_ok(path, &captured);
    ASSERT_TRUE(store);
    store->set_int("UserEarning", 1000);
    EXPECT_TRUE(captured.lines.empty());
    {
      NoRoomForWrites full;
      store->set_int("UserEarning", 1200);
      store->set_int("LevelLocked", 3);
    }
    EXPECT_EQ(store->get_int("UserEarning"), 1200);
    EXPECT_EQ(store->get_int("LevelLocked"), 3);
    EXPECT_EQ(store->unsaved_count(), 2u);
    // One line per failed call: the second write must not announce the held UserEarning again.
    ASSERT_EQ(captured.lines.size(), 2u);
    EXPECT_EQ(captured.count_containing("could not save \"UserEarning\" = 1200"), 1);
    EXPECT_EQ(captured.count_containing("could not save \"LevelLocked\" = 3"), 1);

    // With room again, the next write takes the held values along.
    store->set_int("SelectedBus", 2);
    EXPECT_EQ(store->unsaved_count(), 0u);
    // The count covers the two values held from before, not SelectedBus, which was saved by its
    // own call.
    EXPECT_EQ(captured.count_containing("stored the 2 value(s)"), 1);
  }
  auto store = open_ok(path);
  ASSERT_TRUE(store);
  EXPECT_EQ(store->get_int("UserEarning"), 1200);
  EXPECT_EQ(store->get_int("LevelLocked"), 3);
  EXPECT_EQ(store->get_int("SelectedBus"), 2);
}

// On Unix an open file that is unlinked still accepts writes, so SQLite may see no error while the
// data is lost with the file. The store has to notice that its path no longer leads to its file
// and start a new one.
TEST(SqlitePrefs, StoreRemovedWhileRunningIsWrittenAgainFromMemory) {
  struct Case {
    std::string name;
    bool whole_directory;
  };
  for (const Case& c : {Case{"file removed", false}, Case{"directory removed", true}}) {
    SCOPED_TRACE(c.name);
    TempDir tmp;
    const fs::path path = tmp / "kerbside" / "prefs.sqlite3";
    Captured captured;
    {
      auto store = open_ok(path, &captured);
      ASSERT_TRUE(store);
      store->set_int("UserEarning", 1500);
      store->set_int("LevelLocked", 4);
      // Removing the directory takes the -wal and -shm files along, while removing just the file
      // can leave them beside the path where the new store is made.
      if (c.whole_directory) {
        fs::remove_all(path.parent_path());
      } else {
        fs::remove(path);
      }
      store->set_int("SelectedBus", 1);
      // UserEarning and LevelLocked were already committed before the removal, so they are not
      // among the unsaved keys; they return only if the whole in-memory map is written to the new
      // file, which the reopen below confirms.
      EXPECT_EQ(store->get_int("UserEarning"), 1500);
      EXPECT_EQ(store->unsaved_count(), 0u);
      EXPECT_EQ(captured.count_containing("was removed or replaced"), 1);
    }
    auto store = open_ok(path);
    ASSERT_TRUE(store);
    EXPECT_EQ(store->get_int("UserEarning"), 1500);
    EXPECT_EQ(store->get_int("LevelLocked"), 4);
    EXPECT_EQ(store->get_int("SelectedBus"), 1);
  }
}

}  // namespace
