#pragma once
// The player's preferences store on disk: one SQLite file in WAL mode with a
// single table, prefs (key TEXT PRIMARY KEY, value INTEGER NOT NULL), which
// support tools may read and seed. Reads come from a map loaded at open;
// every write is its own committed transaction, so a value survives a killed
// process as soon as set_int returns. One process at a time: the store holds
// an exclusive lock on the file (flock, which SQLite's own locks leave alone)
// for as long as it is open, so a second copy of the game gets an error
// instead of two copies overwriting each other's progress.
//
//   auto opened = engine::SqlitePrefs::open_default(
//       [&](std::string_view line) { runtime.log().write(line); });
//   if (!opened) { std::fprintf(stderr, "%s\n", opened.error.c_str()); return 1; }
//   runtime.set_prefs(std::move(opened.store));

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/prefs_store.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

// Receives the store's one-line notices: a damaged store moved aside, stored
// values that had to be clamped, a write that could not be saved.
using PrefsReporter = std::function<void(std::string_view line)>;

// The default reporter: the line goes to stderr.
void report_to_stderr(std::string_view line);

class SqlitePrefs;

// Who picked the file. A file that is not a store at all (not SQLite, or
// another program's database) is left alone and refused where the player
// pointed the game; at the game's own default location anything there is a
// damaged store of ours and is set aside.
enum class StoreLocation { Chosen, Own };

struct PrefsOpenResult {
  std::unique_ptr<SqlitePrefs> store;  // null when no store could be opened
  std::string error;                   // why, one line, when store is null
  // Every notice of the open (also sent to the reporter), in order.
  std::vector<std::string> notices;
  // Where a damaged store was moved; empty when nothing was set aside.
  std::filesystem::path set_aside_to;

  explicit operator bool() const { return store != nullptr; }
};

class SqlitePrefs final : public PrefsStore {
 public:
  // Opens or creates the store at `path`, creating missing directories. A
  // damaged store (corrupt, failing its integrity check, with a prefs table
  // of another shape, holding a value that is not a whole number, or at the
  // own location not a database at all) is renamed to
  // "<path>.damaged-<UTC time>", with its -wal and -shm files, and a fresh
  // store is started. A directory that cannot be created or written, a path
  // too long, a file that is in use, read-only, unreadable or not a store,
  // or a damaged store that cannot be moved gives an error and no store;
  // files and directories the attempt made are removed again.
  static PrefsOpenResult open(const std::filesystem::path& path,
                              PrefsReporter reporter = report_to_stderr,
                              StoreLocation where = StoreLocation::Chosen);
  // The store at default_prefs_path().
  static PrefsOpenResult open_default(PrefsReporter reporter = report_to_stderr);

  ~SqlitePrefs() override;
  SqlitePrefs(const SqlitePrefs&) = delete;
  SqlitePrefs& operator=(const SqlitePrefs&) = delete;

  std::int32_t get_int(std::string_view key) const override;
  // The value is served from memory at once. A commit that fails (disk full,
  // store removed, locked by a tool: a write never waits for a lock) is
  // reported; the value stays in memory and is saved again with the next
  // write that succeeds, or by save_pending().
  void set_int(std::string_view key, std::int32_t value) override;
  bool has_key(std::string_view key) const override;
  // One transaction for all of them.
  void set_ints(std::span<const PrefsWrite> writes) override;
  // For the end of a run: may wait a moment for a tool's lock.
  bool save_pending(std::string* why) override;

  const std::filesystem::path& path() const { return path_; }
  // Keys whose latest value is only in memory because its write failed.
  std::size_t unsaved_count() const { return unsaved_.size(); }
  void set_reporter(PrefsReporter reporter) { reporter_ = std::move(reporter); }

 private:
  struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const noexcept {
      return std::hash<std::string_view>{}(key);
    }
  };
  using ValueMap = std::unordered_map<std::string, std::int32_t, KeyHash, std::equal_to<>>;
  using KeySet = std::unordered_set<std::string, KeyHash, std::equal_to<>>;

  enum class Outcome { Ok, Damaged, Failed };
  struct Connected {
    Outcome outcome = Outcome::Failed;
    std::string message;  // the damage or the failure
    bool in_use = false;  // another process holds the store
  };

  SqlitePrefs(std::filesystem::path path, PrefsReporter reporter, StoreLocation where);

  // Opens the file, checks it, loads it into `loaded` and prepares the upsert.
  Connected connect(ValueMap& loaded, std::vector<std::string>& notices);
  // connect(), and when the file is damaged: set it aside and start afresh.
  Connected connect_or_replace(ValueMap& loaded, std::vector<std::string>& notices,
                               std::filesystem::path* set_aside_to);
  void disconnect();
  // Takes the process-long lock on the file (creating it when missing).
  Connected lock(const std::string& where);
  void release_lock();
  // Opens the file again after it was removed or replaced underneath us, and
  // writes everything held in memory into it.
  bool reconnect();
  bool upsert(std::string_view key, std::int32_t value);
  // All of `keys` (their current values) in one transaction.
  bool save_keys(const std::vector<std::string_view>& keys);
  // save_keys(), and when that fails, empties the log into the file (which
  // gives back the room of commits that never landed) and tries once more.
  bool commit(const std::vector<std::string_view>& keys);
  // Sets a value in memory; the key as stored.
  std::string_view remember(std::string_view key, std::int32_t value);
  // Saves `keys` with everything still unsaved; `what` names them in notices.
  void save(std::vector<std::string_view> keys, const std::string& what);
  bool exec(const char* sql);
  void rollback();
  bool file_has_moved() const;
  void report(std::string_view line) const;
  std::string describe(std::string_view key, std::int32_t value) const;

  std::filesystem::path path_;
  PrefsReporter reporter_;
  StoreLocation location_;
  int lock_fd_ = -1;
  int wait_ms_ = 0;  // how long a statement may wait for a tool's lock
  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  ValueMap values_;
  KeySet unsaved_;
  std::string failure_;  // why the last write failed
};

}  // namespace engine
