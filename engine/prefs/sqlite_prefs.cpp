#include "engine/prefs/sqlite_prefs.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <system_error>
#include <utility>

#include "engine/prefs/prefs_path.hpp"

namespace engine {

namespace fs = std::filesystem;

namespace {

constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
// Corrections named in the one-line notice; the rest are only counted.
constexpr std::size_t kListedFixes = 5;
constexpr const char* kKept =
    "the value is kept in memory for this run and saved with the next write that succeeds";
// A store is a few pages: emptying the log into the file often keeps it from
// eating a nearly full disk, and a log emptied is cut back to this size.
constexpr int kCheckpointPages = 16;
constexpr int kLogSizeLimit = 64 * 1024;
// Opening may wait this long for a tool's lock; a write never waits.
constexpr int kOpenWaitMs = 1000;

// Owns a prepared statement for one scope. Finalizing null does nothing, so a failed prepare needs
// no special care. In connect() the inner blocks end each check's statement before the next stage
// begins.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) {
    rc_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr);
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  bool ok() const { return rc_ == SQLITE_OK; }
  int step() { return sqlite3_step(stmt_); }
  sqlite3_stmt* get() const { return stmt_; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
  int rc_ = SQLITE_OK;
};

// The codes SQLite gives for a file whose contents are broken, as opposed to
// one it cannot get at (permissions, locks, I/O, memory).
bool is_damage(int code) {
  // Extended codes keep the primary code in their low byte: 267, a kind of SQLITE_CORRUPT, becomes
  // 11 here. The connection is opened with extended codes on, so comparing without the mask would
  // miss such cases.
  const int primary = code & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_FORMAT;
}

// SQLite's reason for the last failure, in the words a player can act on: a
// full disk says so whichever of SQLite's files ran out of room (the shared
// memory file gives a plain "disk I/O error"), and other I/O errors name the
// system's reason.
std::string failure_of(sqlite3* db) {
  if (!db) return "out of memory";
  const int primary = sqlite3_extended_errcode(db) & 0xff;
  const int sys = sqlite3_system_errno(db);
  const bool io = primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN || primary == SQLITE_FULL;
  if (primary == SQLITE_FULL || (io && (sys == ENOSPC || sys == EDQUOT))) {
    return "disk full (no space left on the device)";
  }
  std::string message = sqlite3_errmsg(db);
  if (io && sys != 0) message += std::string(" (") + std::strerror(sys) + ")";
  return message;
}

// Whether the file starts as every SQLite database does.
bool has_sqlite_header(int fd) {
  static constexpr char kHeader[] = "SQLite format 3";  // and its terminating NUL
  char head[sizeof kHeader] = {};
  return ::pread(fd, head, sizeof head, 0) == static_cast<ssize_t>(sizeof head) &&
         std::memcmp(head, kHeader, sizeof head) == 0;
}

std::string column_string(sqlite3_stmt* stmt, int column) {
  // The text is fetched before its length, since sqlite3_column_bytes then counts the bytes of
  // that same UTF-8 form. Using the length keeps text with embedded zero bytes whole.
  const auto* text = sqlite3_column_text(stmt, column);
  if (!text) return {};
  return std::string(reinterpret_cast<const char*>(text),
                     static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)));
}

std::string in_quotes(std::string_view key) {
  std::string out;
  out.reserve(key.size() + 2);
  out += '"';
  out += key;
  out += '"';
  return out;
}

// The format has no colons or spaces because it becomes part of a file name. It resolves only to
// the second, so set_aside adds a counter when a name is already in use.
std::string utc_stamp() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
  return buf;
}

bool path_exists(const std::string& p) {
  std::error_code ec;
  // Looks at the link itself, so a symbolic link with a missing target still counts as an existing
  // name and is not replaced by a rename.
  return fs::exists(fs::symlink_status(p, ec));
}

// Renames the store (when `with_main`) and its -wal and -shm files to
// "<path>.<label>-<UTC time>[-n]" plus the same suffixes, so the moved set
// still opens as one database. Nothing is ever overwritten.
bool set_aside(const fs::path& path, std::string_view label, bool with_main, fs::path* moved,
               std::string* error) {
  const std::string from = path.string();
  const std::string base = from + "." + std::string(label) + "-" + utc_stamp();
  std::string target = base;
  auto taken = [](const std::string& t) {
    return path_exists(t) || path_exists(t + "-wal") || path_exists(t + "-shm");
  };
  // A name is free only when the main file and both companions are free under it. Two moves within
  // the same second give "<base>" and then "<base>-1".
  for (int n = 1; taken(target); ++n) target = base + "-" + std::to_string(n);

  std::vector<std::pair<std::string, std::string>> renames;
  if (with_main) renames.emplace_back(from, target);
  renames.emplace_back(from + "-wal", target + "-wal");
  renames.emplace_back(from + "-shm", target + "-shm");
  for (const auto& [src, dst] : renames) {
    // Either companion may be absent, for example after a close that checkpointed the log.
    if (!path_exists(src)) continue;
    std::error_code ec;
    fs::rename(src, dst, ec);
    if (ec) {
      *error = "cannot rename " + src + " to " + dst + ": " + ec.message();
      return false;
    }
  }
  *moved = target;
  return true;
}

// Creates the missing directories of `dir` with mode 0700, as the XDG rules
// ask for directories made to hold user data; `made` lists them in order.
std::error_code make_directories(const fs::path& dir, std::vector<fs::path>* made) {
  fs::path current;
  for (const auto& part : dir) {
    current /= part;
    std::error_code ec;
    if (fs::exists(current, ec)) continue;
    if (::mkdir(current.c_str(), 0700) != 0) {
      if (errno == EEXIST) continue;
      return {errno, std::generic_category()};
    }
    if (made) made->push_back(current);
  }
  return {};
}

// Removes the directories `made` listed, deepest first, as far as they are empty.
void remove_directories(const std::vector<fs::path>& made) {
  for (auto it = made.rbegin(); it != made.rend(); ++it) {
    if (::rmdir(it->c_str()) != 0) break;
  }
}

// Why the store cannot live at `path`, or empty when it can: missing
// directories are created here and listed in `made`.
std::string check_location(const fs::path& path, std::vector<fs::path>* made) {
  // SQLite works on the absolute path and refuses one past its limit; say so
  // before making anything for a store that could never open.
  std::error_code ec;
  const sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
  const std::string absolute = fs::absolute(path, ec).string();
  if (vfs && absolute.size() >= static_cast<std::size_t>(vfs->mxPathname)) {
    return "the path of the preferences store " + path.string() + " is too long (" +
           std::to_string(absolute.size()) + " characters as an absolute path; at most " +
           std::to_string(vfs->mxPathname - 1) + ")";
  }
  fs::path dir = path.parent_path();
  if (dir.empty()) dir = ".";
  ec = make_directories(dir, made);
  if (ec) {
    return "cannot create the directory " + dir.string() + " for the preferences store " +
           path.string() + ": " + ec.message();
  }
  if (!fs::is_directory(dir, ec)) {
    return "cannot use " + dir.string() + " for the preferences store " + path.string() +
           ": it is not a directory";
  }
  if (::access(dir.c_str(), W_OK | X_OK) != 0) {
    return "the directory " + dir.string() + " for the preferences store " + path.string() +
           " is not writable: " + std::strerror(errno);
  }
  const fs::file_status status = fs::status(path, ec);
  if (fs::exists(status) && !fs::is_regular_file(status)) {
    return "cannot use " + path.string() +
           " as the preferences store: it exists and is not a regular file";
  }

  return {};
}

// A stored value that had to be changed on load: the old one as text for the notice, and the
// integer that replaces it.
struct Fix {
  std::string key;
  std::string stored;
  std::int32_t value;
};

// Brings a 64-bit integer into the 32-bit range: 3000000000 becomes 2147483647.
std::int32_t clamp_int(std::int64_t v) {
  return static_cast<std::int32_t>(v < kMin ? kMin : (v > kMax ? kMax : v));
}

// Converting NaN or an out-of-range double to an integer is undefined in C++, so those cases are
// settled before the cast. The cast drops the fraction: 2.9 gives 2 and -2.9 gives -2.
std::int32_t clamp_real(double d) {
  if (std::isnan(d)) return 0;
  if (d >= static_cast<double>(kMax)) return static_cast<std::int32_t>(kMax);
  if (d <= static_cast<double>(kMin)) return static_cast<std::int32_t>(kMin);
  return static_cast<std::int32_t>(d);
}

}  // namespace

void report_to_stderr(std::string_view line) {
  // A string_view need not end in a zero byte, so the line is written by length.
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fputc('\n', stderr);
}

SqlitePrefs::SqlitePrefs(fs::path path, PrefsReporter reporter, StoreLocation where)
    : path_(std::move(path)), reporter_(std::move(reporter)), location_(where) {}

SqlitePrefs::~SqlitePrefs() {
  disconnect();
  release_lock();
}

PrefsOpenResult SqlitePrefs::open_default(PrefsReporter reporter) {
  PrefsPath where = default_prefs_path();
  if (!where) {
    PrefsOpenResult result;
    result.error = where.error;
    return result;
  }
  return open(where.path, std::move(reporter), StoreLocation::Own);
}

PrefsOpenResult SqlitePrefs::open(const fs::path& path, PrefsReporter reporter,
                                  StoreLocation where) {
  PrefsOpenResult result;
  if (path.empty()) {
    result.error = "no path given for the preferences store";
    return result;
  }
  std::vector<fs::path> made;
  result.error = check_location(path, &made);
  if (!result.error.empty()) {
    remove_directories(made);
    return result;
  }
  const std::string files[] = {path.string(), path.string() + "-wal", path.string() + "-shm"};
  bool existed[3];
  for (int i = 0; i < 3; ++i) existed[i] = path_exists(files[i]);

  std::unique_ptr<SqlitePrefs> store(new SqlitePrefs(path, std::move(reporter), where));
  store->wait_ms_ = kOpenWaitMs;
  const Connected c =
      store->connect_or_replace(store->values_, result.notices, &result.set_aside_to);
  for (const auto& line : result.notices) store->report(line);
  if (c.outcome != Outcome::Ok) {
    result.error = c.message;
    store.reset();
    // Leave nothing behind that this attempt made: no empty store, journal
    // or directory. Nothing was committed, so a -wal or -shm it made holds
    // nothing of value. Another copy's files are not ours to touch.
    if (!c.in_use) {
      for (int i = 0; i < 3; ++i) {
        std::error_code ec;
        if (!existed[i] && fs::is_regular_file(files[i], ec) &&
            (i != 0 || fs::file_size(files[i], ec) == 0)) {
          fs::remove(files[i], ec);
        }
      }
      remove_directories(made);
    }
    return result;
  }
  store->wait_ms_ = 0;
  sqlite3_busy_timeout(store->db_, 0);
  result.store = std::move(store);
  return result;
}

SqlitePrefs::Connected SqlitePrefs::lock(const std::string& where) {
  release_lock();
  lock_fd_ = ::open(where.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
  if (lock_fd_ < 0) {
    return {Outcome::Failed,
            "cannot open the preferences store " + where + ": " + std::strerror(errno)};
  }
  if (::flock(lock_fd_, LOCK_EX | LOCK_NB) != 0) {
    const int e = errno;
    release_lock();
    if (e == EWOULDBLOCK) {
      return {Outcome::Failed,
              "the preferences store " + where +
                  " is in use by another copy of the game; only one copy at a time can use a "
                  "store, so close the other one first",
              true};
    }
    return {Outcome::Failed,
            "cannot lock the preferences store " + where + ": " + std::strerror(e)};
  }
  return {Outcome::Ok, {}};
}

void SqlitePrefs::release_lock() {
  // Only ever once SQLite's connection is closed: closing any descriptor of
  // the file drops the process's POSIX locks on it, SQLite's included.
  if (lock_fd_ >= 0) ::close(lock_fd_);
  lock_fd_ = -1;
}

// Connects, and on damage moves the file aside and tries exactly once more. Damage reported on the
// second try is turned into Failed, so callers never see Damaged and no loop can arise.
SqlitePrefs::Connected SqlitePrefs::connect_or_replace(ValueMap& loaded,
                                                       std::vector<std::string>& notices,
                                                       fs::path* set_aside_to) {
  Connected c = connect(loaded, notices);
  if (c.outcome != Outcome::Damaged) return c;

  fs::path moved;
  std::string error;
  if (!set_aside(path_, "damaged", true, &moved, &error)) {
    return {Outcome::Failed, "the preferences store " + path_.string() + " is damaged (" +
                                 c.message + ") and could not be moved aside: " + error};
  }
  notices.push_back("the preferences store " + path_.string() + " was damaged (" + c.message +
                    "); moved it to " + moved.string() + " and started a fresh store");
  if (set_aside_to) *set_aside_to = moved;
  // The first attempt may have loaded some rows before it met the damage; they must not mix with
  // the fresh store.
  loaded.clear();
  c = connect(loaded, notices);
  if (c.outcome == Outcome::Damaged) {
    c = {Outcome::Failed,
         "cannot start a fresh preferences store at " + path_.string() + ": " + c.message};
  }
  return c;
}

SqlitePrefs::Connected SqlitePrefs::connect(ValueMap& loaded, std::vector<std::string>& notices) {
  const std::string where = path_.string();
  // Everything up to the end of the shape check only reads, and a damaged
  // file is closed without a checkpoint, so what gets set aside holds the
  // bytes exactly as they were found.
  auto failed = [&](const std::string& doing) -> Connected {
    const int code = db_ ? sqlite3_extended_errcode(db_) : SQLITE_CANTOPEN;
    const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
    const std::string reason = failure_of(db_);
    disconnect();
    if (is_damage(code)) return {Outcome::Damaged, message};
    return {Outcome::Failed,
            "cannot open the preferences store " + where + " (" + doing + "): " + reason};
  };
  auto damaged = [&](std::string why) -> Connected {
    disconnect();
    return {Outcome::Damaged, std::move(why)};
  };
  // Something that was never a store of ours: left as it is where the
  // player chose the path, set aside at our own location.
  auto foreign = [&](const std::string& what) -> Connected {
    if (location_ == StoreLocation::Own) return damaged(what);
    disconnect();
    return {Outcome::Failed, "cannot use " + where + " as the preferences store: " + what +
                                 ", so it was left as it is; give the game a new or empty file"};
  };

  if (Connected locked = lock(where); locked.outcome != Outcome::Ok) return locked;
  struct stat st {};
  if (::fstat(lock_fd_, &st) == 0 && st.st_size > 0 && !has_sqlite_header(lock_fd_)) {
    return foreign("it is not an SQLite database");
  }

  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_EXRESCODE;
  if (sqlite3_open_v2(where.c_str(), &db_, flags, nullptr) != SQLITE_OK) return failed("opening");
  // SQLite falls back to reading a file it may not write. Checked before the
  // first statement, which would make the -wal and -shm files.
  if (sqlite3_db_readonly(db_, "main") == 1) {
    disconnect();
    return {Outcome::Failed,
            "cannot open the preferences store " + where + ": the file is read-only"};
  }
  sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  // At start a support tool holding a lock for a moment should not fail the
  // open; later writes never wait (a frame would freeze).
  sqlite3_busy_timeout(db_, wait_ms_);

  {
    Statement check(db_, "PRAGMA integrity_check");
    if (!check.ok()) return failed("checking integrity");
    int rc;
    int rows = 0;
    std::string first;
    while ((rc = check.step()) == SQLITE_ROW) {
      if (rows++ == 0) first = column_string(check.get(), 0);
    }
    if (rc != SQLITE_DONE) return failed("checking integrity");
    if (rows != 1 || first != "ok") return damaged("integrity check failed: " + first);
  }

  bool create_table = false;
  {
    Statement kind(db_,
                   "SELECT type FROM sqlite_master WHERE name = 'prefs' COLLATE NOCASE AND type "
                   "IN ('table', 'view')");
    if (!kind.ok()) return failed("reading the schema");
    const int rc = kind.step();
    if (rc == SQLITE_ROW) {
      const std::string type = column_string(kind.get(), 0);
      if (type != "table") return damaged("prefs is a " + type + ", not a table");
    } else if (rc == SQLITE_DONE) {
      Statement tables(db_,
                       "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name NOT "
                       "LIKE 'sqlite\\_%' ESCAPE '\\'");
      if (!tables.ok() || tables.step() != SQLITE_ROW) return failed("reading the schema");
      if (sqlite3_column_int64(tables.get(), 0) != 0) {
        return foreign("it is a database with other tables and no prefs table");
      }
      create_table = true;
    } else {
      return failed("reading the schema");
    }
  }
  if (!create_table) {
    Statement columns(db_, "SELECT name, pk FROM pragma_table_info('prefs')");
    if (!columns.ok()) return failed("reading the schema");
    int rc;
    std::string names;
    bool key = false, value = false;
    int count = 0;
    while ((rc = columns.step()) == SQLITE_ROW) {
      const std::string name = column_string(columns.get(), 0);
      const int pk = sqlite3_column_int(columns.get(), 1);
      if (sqlite3_stricmp(name.c_str(), "key") == 0 && pk == 1) key = true;
      if (sqlite3_stricmp(name.c_str(), "value") == 0 && pk == 0) value = true;
      names += (count++ ? ", " : "") + name;
    }
    if (rc != SQLITE_DONE) return failed("reading the schema");
    if (count != 2 || !key || !value) {
      return damaged("its prefs table has the columns (" + names +
                     ") instead of (key PRIMARY KEY, value)");
    }
  }

  std::vector<Fix> fixes;
  std::vector<std::string> unreadable;  // "key" stored
  std::size_t keyless = 0;
  // Read before anything is written (the switch to WAL rewrites the header),
  // so a store found damaged here is set aside exactly as it was.
  if (!create_table) {
    Statement rows(db_, "SELECT key, value FROM prefs");
    if (!rows.ok()) return failed("loading");
    int rc;
    while ((rc = rows.step()) == SQLITE_ROW) {
      sqlite3_stmt* s = rows.get();
      if (sqlite3_column_type(s, 0) == SQLITE_NULL) {
        ++keyless;
        continue;
      }
      std::string key = column_string(s, 0);
      const int type = sqlite3_column_type(s, 1);
      std::int32_t value = 0;
      bool fixed = false;
      std::string stored = type == SQLITE_NULL ? "NULL" : column_string(s, 1);
      if (type == SQLITE_INTEGER) {
        const std::int64_t raw = sqlite3_column_int64(s, 1);
        value = clamp_int(raw);
        fixed = raw != value;
      } else if (type == SQLITE_FLOAT && std::isfinite(sqlite3_column_double(s, 1)) &&
                 std::trunc(sqlite3_column_double(s, 1)) == sqlite3_column_double(s, 1)) {
        value = clamp_real(sqlite3_column_double(s, 1));
        fixed = true;
      } else {
        // NULL, text, a blob or a fraction: no whole number to go on. Taking
        // it as 0 could undo progress (a first-run marker read as 0 starts
        // the game afresh over it), so the store counts as damaged.
        unreadable.push_back(
            in_quotes(key) + " " +
            (type == SQLITE_TEXT || type == SQLITE_BLOB ? in_quotes(stored) : stored));
        continue;
      }
      if (fixed) fixes.push_back({key, std::move(stored), value});
      loaded[std::move(key)] = value;
    }
    if (rc != SQLITE_DONE) return failed("loading");
  }
  if (!unreadable.empty()) {
    std::string why = std::to_string(unreadable.size()) + " value(s) are not whole numbers:";
    for (std::size_t i = 0; i < unreadable.size() && i < kListedFixes; ++i) {
      why += (i ? ", " : " ") + unreadable[i];
    }
    if (unreadable.size() > kListedFixes) {
      why += " and " + std::to_string(unreadable.size() - kListedFixes) + " more";
    }
    return damaged(why);
  }

  {
    Statement wal(db_, "PRAGMA journal_mode=WAL");
    if (!wal.ok() || wal.step() != SQLITE_ROW) return failed("switching to WAL");
    const std::string mode = column_string(wal.get(), 0);
    if (sqlite3_stricmp(mode.c_str(), "wal") != 0) {
      notices.push_back("the preferences store " + where +
                        " could not switch to WAL journaling and stays in " + mode + " mode");
    }
  }
  // Per connection, so on every open. With WAL a commit is in the log when
  // the write returns, which a killed process cannot undo.
  if (!exec("PRAGMA synchronous=NORMAL")) return failed("setting synchronous");
  sqlite3_wal_autocheckpoint(db_, kCheckpointPages);
  if (!exec(("PRAGMA journal_size_limit=" + std::to_string(kLogSizeLimit)).c_str())) {
    return failed("limiting the log");
  }
  if (create_table &&
      !exec("CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY, value INTEGER NOT NULL)")) {
    return failed("creating the prefs table");
  }

  if (sqlite3_prepare_v3(db_,
                         "INSERT INTO prefs (key, value) VALUES (?1, ?2) "
                         "ON CONFLICT (key) DO UPDATE SET value = excluded.value",
                         -1, SQLITE_PREPARE_PERSISTENT, &upsert_, nullptr) != SQLITE_OK) {
    return failed("preparing the write");
  }

  if (!fixes.empty()) {
    // Stored back, so the file agrees with what the game reads and the
    // notice comes once rather than at every start.
    std::string line = "the preferences store " + where + " held " + std::to_string(fixes.size()) +
                       " value(s) that are not 32-bit integers; read them as the nearest one:";
    for (std::size_t i = 0; i < fixes.size() && i < kListedFixes; ++i) {
      line += i ? ", " : " ";
      line +=
          in_quotes(fixes[i].key) + " " + fixes[i].stored + " -> " + std::to_string(fixes[i].value);
    }
    if (fixes.size() > kListedFixes) {
      line += " and " + std::to_string(fixes.size() - kListedFixes) + " more";
    }
    bool saved = exec("BEGIN");
    for (std::size_t i = 0; saved && i < fixes.size(); ++i) {
      saved = upsert(fixes[i].key, fixes[i].value);
    }
    if (saved) saved = exec("COMMIT");
    if (!saved) {
      rollback();
      line += " (storing them back failed: " + failure_ + ")";
    }
    notices.push_back(std::move(line));
  }
  if (keyless != 0) {
    notices.push_back("the preferences store " + where + " has " + std::to_string(keyless) +
                      " row(s) without a key; they are ignored");
  }

  sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
  // Every page of the store into the file now, while there is room: later
  // checkpoints then only overwrite pages, so on a full disk emptying the log
  // needs no room of its own.
  sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  return {Outcome::Ok, {}};
}

// The statement goes before the connection it belongs to. Both SQLite calls accept null, so this
// may run with nothing open, and the null db_ it leaves is how set_int knows to reconnect.
void SqlitePrefs::disconnect() {
  sqlite3_finalize(upsert_);
  upsert_ = nullptr;
  // close_v2: a statement still open in the caller's scope finishes the
  // close when it is finalized, instead of leaking the connection.
  sqlite3_close_v2(db_);
  db_ = nullptr;
}

bool SqlitePrefs::reconnect() {
  const std::string where = path_.string();
  const std::string count = std::to_string(values_.size()) + " value(s) held in memory";
  if (db_) {
    report("the preferences store " + where +
           " was removed or replaced while the game was running; opening it again to save the " +
           count);
    disconnect();
    // The -wal and -shm still at the path are ours, left from the file that
    // went away; next to a new file SQLite would replay them into it.
    fs::path moved;
    std::string error;
    if (!set_aside(path_, "orphaned", false, &moved, &error)) {
      report("cannot move the leftover journal of the preferences store aside: " + error);
    }
  } else {
    report("trying again to open the preferences store " + where + " to save the " + count);
  }

  ValueMap loaded;
  std::vector<std::string> notices;
  Connected c{Outcome::Failed, check_location(path_, nullptr)};
  if (c.message.empty()) c = connect_or_replace(loaded, notices, nullptr);
  for (const auto& line : notices) report(line);

  std::vector<std::string_view> keys;
  keys.reserve(values_.size());
  for (const auto& entry : values_) keys.push_back(entry.first);
  if (c.outcome == Outcome::Ok && commit(keys)) {
    unsaved_.clear();
    return true;
  }
  for (const auto& entry : values_) unsaved_.insert(entry.first);
  if (c.outcome != Outcome::Ok) failure_ = c.message;
  report(c.outcome == Outcome::Ok
             ? "cannot save the values held in memory to " + where + ": " + failure_
             : c.message);
  return false;
}

std::int32_t SqlitePrefs::get_int(std::string_view key) const {
  // A missing key reads as 0, just like a stored 0; has_key tells them apart.
  const auto it = values_.find(key);
  return it == values_.end() ? 0 : it->second;
}

bool SqlitePrefs::has_key(std::string_view key) const {
  return values_.find(key) != values_.end();
}

std::string_view SqlitePrefs::remember(std::string_view key, std::int32_t value) {
  auto it = values_.find(key);
  if (it == values_.end()) {
    it = values_.emplace(std::string(key), value).first;
  } else {
    it->second = value;
  }
  return it->first;
}

void SqlitePrefs::set_int(std::string_view key, std::int32_t value) {
  const std::string_view stored_key = remember(key, value);
  save({stored_key}, describe(stored_key, value));
}

void SqlitePrefs::set_ints(std::span<const PrefsWrite> writes) {
  if (writes.empty()) return;
  std::vector<std::string_view> keys;
  std::string what;
  for (const PrefsWrite& w : writes) {
    keys.push_back(remember(w.key, w.value));
    if (keys.size() <= kListedFixes) {
      what += (keys.size() > 1 ? ", " : "") + in_quotes(w.key) + " = " + std::to_string(w.value);
    }
  }
  if (keys.size() > kListedFixes)
    what += " and " + std::to_string(keys.size() - kListedFixes) + " more";
  save(std::move(keys), what + " to the preferences store " + path_.string());
}

void SqlitePrefs::save(std::vector<std::string_view> keys, const std::string& what) {
  if (!db_ || file_has_moved()) {
    // Either way every value in memory, these included, is saved or kept.
    if (!reconnect()) report("could not save " + what + "; " + kKept);
    return;
  }
  const std::size_t held = unsaved_.size();
  for (const auto& k : unsaved_) {
    if (std::find(keys.begin(), keys.end(), k) == keys.end()) keys.push_back(k);
  }
  if (commit(keys)) {
    if (held != 0) {
      report("the preferences store " + path_.string() + " is saving again: stored the " +
             std::to_string(held) + " value(s) that earlier writes could not save");
    }
    unsaved_.clear();
    return;
  }
  for (const auto k : keys) unsaved_.insert(std::string(k));
  report("could not save " + what + ": " + failure_ + "; " + kKept);
}

bool SqlitePrefs::commit(const std::vector<std::string_view>& keys) {
  if (save_keys(keys)) return true;
  const std::string why = failure_;
  // Commits that failed for want of room leave the log as long as they got;
  // emptying it into the file and cutting it back gives that room back.
  sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  if (save_keys(keys)) return true;
  failure_ = why;
  return false;
}

bool SqlitePrefs::save_pending(std::string* why) {
  if (db_ && unsaved_.empty() && !file_has_moved()) return true;
  bool saved;
  // The run is over: a tool's lock may be waited for a moment now.
  wait_ms_ = kOpenWaitMs;
  if (!db_ || file_has_moved()) {
    saved = reconnect();
  } else {
    sqlite3_busy_timeout(db_, wait_ms_);
    std::vector<std::string_view> keys(unsaved_.begin(), unsaved_.end());
    saved = commit(keys);
    if (saved) {
      report("the preferences store " + path_.string() + " is saving again: stored the " +
             std::to_string(unsaved_.size()) + " value(s) that earlier writes could not save");
      unsaved_.clear();
    }
  }
  wait_ms_ = 0;
  if (db_) sqlite3_busy_timeout(db_, 0);
  if (!saved && why) {
    *why = std::to_string(unsaved_.size()) + " value(s) of this run could not be saved to " +
           "the preferences store " + path_.string() + ": " + failure_;
  }
  return saved;
}

bool SqlitePrefs::upsert(std::string_view key, std::int32_t value) {
  if (key.size() > static_cast<std::size_t>(INT_MAX)) {
    failure_ = "key too long";
    return false;
  }
  // An empty view may carry a null pointer, which SQLite would bind as NULL.
  const char* text = key.data() ? key.data() : "";
  sqlite3_bind_text(upsert_, 1, text, static_cast<int>(key.size()), SQLITE_STATIC);
  sqlite3_bind_int(upsert_, 2, value);
  const int rc = sqlite3_step(upsert_);
  if (rc != SQLITE_DONE) failure_ = failure_of(db_);
  sqlite3_reset(upsert_);
  return rc == SQLITE_DONE;
}

// Writes the current values of the given keys, all or none. A key that is not in the map is passed
// over.
bool SqlitePrefs::save_keys(const std::vector<std::string_view>& keys) {
  if (!exec("BEGIN")) return false;
  for (const auto key : keys) {
    const auto it = values_.find(key);
    if (it != values_.end() && !upsert(key, it->second)) {
      rollback();
      return false;
    }
  }
  // A commit can fail with the transaction still open, for instance on a lock, and the next BEGIN
  // would then be refused.
  if (!exec("COMMIT")) {
    rollback();
    return false;
  }
  return true;
}

void SqlitePrefs::rollback() {
  // SQLite may have rolled back already; the reason to keep is the first one.
  if (sqlite3_get_autocommit(db_)) return;
  const std::string why = failure_;
  exec("ROLLBACK");
  failure_ = why;
}

bool SqlitePrefs::exec(const char* sql) {
  if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK) return true;
  failure_ = failure_of(db_);
  return false;
}

// Asks SQLite whether the file it has open is still the one at its path. After a delete or rename,
// writes would keep succeeding on a file the next start cannot find. If SQLite cannot answer, the
// file counts as still in place.
bool SqlitePrefs::file_has_moved() const {
  int moved = 0;
  if (sqlite3_file_control(db_, "main", SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK) return false;
  return moved != 0;
}

void SqlitePrefs::report(std::string_view line) const {
  // Calling an empty std::function would throw, so without a reporter the line is dropped.
  if (reporter_) reporter_(line);
}

std::string SqlitePrefs::describe(std::string_view key, std::int32_t value) const {
  return in_quotes(key) + " = " + std::to_string(value) + " to the preferences store " +
         path_.string();
}

}  // namespace engine
