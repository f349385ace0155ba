#pragma once
// Stands between SQLite and the system calls that write files, in this
// process only: counts every write, and at a chosen one kills the process
// (SIGKILL) or makes writes fail the way a full or broken disk does, or
// gives the files only so much room to grow. It goes
// through SQLite's own hook for replacing the calls of its unix file layer,
// so SQLite's reading of the errors is the real one.
//
//   prefs_test::FaultyWrites faults;
//   faults.fail_from(3, ENOSPC);  // the third write and all after it: disk full
//   ...
//   faults.heal();                // room again

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdarg>
#include <stdexcept>
#include <string>

namespace prefs_test {

namespace faulty_detail {

struct Plan {
  long writes = 0;      // writes seen since the plan was set
  long kill_at = 0;     // 0: never
  long fail_first = 0;  // 0: never
  long fail_last = -1;  // -1: for ever
  int error = ENOSPC;
  long long space = -1;   // bytes files may still grow by; -1: no limit
  std::string deny_open;  // opening this path for writing fails with EACCES
};
inline Plan plan;

using Write = ssize_t (*)(int, const void*, size_t);
using PWrite = ssize_t (*)(int, const void*, size_t, off_t);
using Allocate = int (*)(int, off_t, off_t);
using Open = int (*)(const char*, int, mode_t);
using Truncate = int (*)(int, off_t);
using Unlink = int (*)(const char*);
inline Write real_write = nullptr;
inline PWrite real_pwrite = nullptr;
inline PWrite real_pwrite64 = nullptr;
inline Allocate real_allocate = nullptr;
inline Open real_open = nullptr;
inline Truncate real_truncate = nullptr;
inline Unlink real_unlink = nullptr;

inline long long file_size(int fd) {
  struct stat st {};
  return fstat(fd, &st) == 0 ? static_cast<long long>(st.st_size) : 0;
}

// Whether a write of `n` bytes at `at` (-1: the file position) goes ahead;
// sets errno when it does not.
inline bool allowed(int fd, long long at, long long n) {
  const long count = ++plan.writes;
  if (plan.kill_at != 0 && count >= plan.kill_at) raise(SIGKILL);
  if (plan.fail_first != 0 && count >= plan.fail_first &&
      (plan.fail_last < 0 || count <= plan.fail_last)) {
    errno = plan.error;
    return false;
  }
  if (plan.space >= 0) {
    if (at < 0) at = lseek(fd, 0, SEEK_CUR);
    const long long growth = at + n - file_size(fd);
    if (growth > plan.space) {
      errno = ENOSPC;
      return false;
    }
    if (growth > 0) plan.space -= growth;
  }
  return true;
}

inline ssize_t fake_write(int fd, const void* buf, size_t n) {
  return allowed(fd, -1, static_cast<long long>(n)) ? real_write(fd, buf, n) : -1;
}
inline ssize_t fake_pwrite(int fd, const void* buf, size_t n, off_t at) {
  return allowed(fd, at, static_cast<long long>(n)) ? real_pwrite(fd, buf, n, at) : -1;
}
inline ssize_t fake_pwrite64(int fd, const void* buf, size_t n, off_t at) {
  return allowed(fd, at, static_cast<long long>(n)) ? real_pwrite64(fd, buf, n, at) : -1;
}
inline int fake_allocate(int fd, off_t at, off_t n) {
  if (!allowed(fd, at, n)) return errno;  // posix_fallocate answers with the error
  return real_allocate(fd, at, n);
}
// Shrinking or removing a file gives its room back.
inline int fake_truncate(int fd, off_t size) {
  const long long before = file_size(fd);
  const int rc = real_truncate(fd, size);
  if (rc == 0 && plan.space >= 0 && before > size) plan.space += before - size;
  return rc;
}
inline int fake_unlink(const char* path) {
  struct stat st {};
  const long long size = stat(path, &st) == 0 ? static_cast<long long>(st.st_size) : 0;
  const int rc = real_unlink(path);
  if (rc == 0 && plan.space >= 0) plan.space += size;
  return rc;
}
inline int fake_open(const char* path, int flags, mode_t mode) {
  if (!plan.deny_open.empty() && plan.deny_open == path && (flags & O_ACCMODE) != O_RDONLY) {
    errno = EACCES;
    return -1;
  }
  return real_open(path, flags, mode);
}

}  // namespace faulty_detail

class FaultyWrites {
 public:
  FaultyWrites() : vfs_(sqlite3_vfs_find("unix")) {
    namespace d = faulty_detail;
    if (!vfs_ || !vfs_->xSetSystemCall) throw std::runtime_error("no unix VFS to hook");
    d::plan = {};
    hook("write", &d::real_write, d::fake_write);
    hook("pwrite", &d::real_pwrite, d::fake_pwrite);
    hook("pwrite64", &d::real_pwrite64, d::fake_pwrite64);
    hook("fallocate", &d::real_allocate, d::fake_allocate);
    hook("open", &d::real_open, d::fake_open);
    hook("ftruncate", &d::real_truncate, d::fake_truncate);
    hook("unlink", &d::real_unlink, d::fake_unlink);
  }
  ~FaultyWrites() {
    for (const char* name :
         {"write", "pwrite", "pwrite64", "fallocate", "open", "ftruncate", "unlink"}) {
      vfs_->xSetSystemCall(vfs_, name, nullptr);  // back to the real one
    }
    faulty_detail::plan = {};
  }
  FaultyWrites(const FaultyWrites&) = delete;
  FaultyWrites& operator=(const FaultyWrites&) = delete;

  // Writes seen since construction or the last reset().
  long writes() const { return faulty_detail::plan.writes; }
  void reset() { faulty_detail::plan = {}; }
  // The n-th write from the last reset (1-based) kills the process before it lands.
  void kill_at(long n) { faulty_detail::plan.kill_at = n; }
  // Writes n .. n + count - 1 (count < 0: every one from n on) fail with `error`.
  void fail_from(long n, int error, long count = -1) {
    auto& p = faulty_detail::plan;
    p.fail_first = n;
    p.fail_last = count < 0 ? -1 : n + count - 1;
    p.error = error;
  }
  // Writes go through again, and the disk has room.
  void heal() {
    faulty_detail::plan.fail_first = 0;
    faulty_detail::plan.space = -1;
  }
  // From now on files may grow by `bytes` in all: a nearly full disk.
  void limit_space(long long bytes) { faulty_detail::plan.space = bytes; }
  // Opening `path` for writing fails as on a read-only file.
  void deny_writing(const std::string& path) { faulty_detail::plan.deny_open = path; }

 private:
  template <typename Fn>
  void hook(const char* name, Fn* real, Fn fake) {
    sqlite3_syscall_ptr current = vfs_->xGetSystemCall(vfs_, name);
    if (!current) return;  // this build of SQLite does not use the call
    *real = reinterpret_cast<Fn>(current);
    vfs_->xSetSystemCall(vfs_, name, reinterpret_cast<sqlite3_syscall_ptr>(fake));
  }

  sqlite3_vfs* vfs_;
};

}  // namespace prefs_test
