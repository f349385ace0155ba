/*
 * Sends a log line to up to three places in turn: stderr, a file opened for appending, and a list
 * in memory that the lookup methods search. Each has its own switch, and a failing file holds up
 * neither of the others.
 */
#include "engine/core/log.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace engine {

std::string local_timestamp() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  // The remainder keeps the part below one second: 7250 ms since the epoch would leave 250,
  // printed as ".250".
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()) %
                  std::chrono::seconds(1);
  std::tm local{};
  localtime_r(&t, &local);
  char b[40];
  const std::size_t n = std::strftime(b, sizeof b, "%Y-%m-%d %H:%M:%S", &local);
  // strftime's count leaves out the terminator, so the fraction starts on top of it and the two
  // parts join.
  std::snprintf(b + n, sizeof b - n, ".%03d", static_cast<int>(ms.count()));
  return b;
}

Log::~Log() {
  if (file_) std::fclose(file_);
}

void Log::write(std::string_view line) {
  if (echo_) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
  }
  if (file_) {
    const std::string stamp = local_timestamp() + "  ";
    std::fwrite(stamp.data(), 1, stamp.size(), file_);
    std::fwrite(line.data(), 1, line.size(), file_);
    std::fputc('\n', file_);
    // Flushing per line hands it to the system before a crash can lose it; ferror also catches an
    // fwrite that failed before the flush.
    const bool failed = std::fflush(file_) != 0 || std::ferror(file_);
    // Said once when the file stops taking lines (a full disk), and again
    // only after it took some in between.
    if (failed && !file_failing_) {
      std::fprintf(stderr, "kerbside: cannot write the log file %s: %s\n", file_path_.c_str(),
                   std::strerror(errno));
    }
    // The stream's error flag is sticky: uncleared, it would make later good lines count as
    // failed.
    if (failed) std::clearerr(file_);
    file_failing_ = failed;
  }
  if (capture_) {
    // Bounded, so a long soak cannot grow without end.
    if (lines_.size() >= 100000) lines_.erase(lines_.begin(), lines_.begin() + 50000);
    lines_.emplace_back(line);
  }
}

bool Log::open_file(const std::string& path, std::string* error, std::string_view header) {
  // The new file is opened before the old one is closed, so a failure leaves logging as it was.
  std::FILE* f = std::fopen(path.c_str(), "a");
  if (!f) {
    if (error) *error = std::strerror(errno);
    return false;
  }
  if (file_) std::fclose(file_);
  file_ = f;
  file_path_ = path;
  file_failing_ = false;
  std::fprintf(file_, "==== %s  %.*s\n", local_timestamp().c_str(), static_cast<int>(header.size()),
               header.data());
  std::fflush(file_);
  return true;
}

bool Log::contains(std::string_view line) const {
  return std::find(lines_.begin(), lines_.end(), line) != lines_.end();
}

int Log::count(std::string_view line) const {
  return static_cast<int>(std::count(lines_.begin(), lines_.end(), line));
}

}  // namespace engine
