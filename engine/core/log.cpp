#include "engine/core/log.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace engine {

Log::~Log() {
  if (file_) std::fclose(file_);
}

void Log::write(std::string_view line) {
  if (echo_) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
  }
  if (file_) {
    std::fwrite(line.data(), 1, line.size(), file_);
    std::fputc('\n', file_);
    const bool failed = std::fflush(file_) != 0 || std::ferror(file_);
    // Said once when the file stops taking lines (a full disk), and again
    // only after it took some in between.
    if (failed && !file_failing_) {
      std::fprintf(stderr, "kerbside: cannot write the log file %s: %s\n", file_path_.c_str(),
                   std::strerror(errno));
    }
    if (failed) std::clearerr(file_);
    file_failing_ = failed;
  }
  if (capture_) {
    // Bounded, so a long soak cannot grow without end.
    if (lines_.size() >= 100000) lines_.erase(lines_.begin(), lines_.begin() + 50000);
    lines_.emplace_back(line);
  }
}

bool Log::open_file(const std::string& path, std::string* error) {
  std::FILE* f = std::fopen(path.c_str(), "a");
  if (!f) {
    if (error) *error = "cannot open log file " + path + ": " + std::strerror(errno);
    return false;
  }
  if (file_) std::fclose(file_);
  file_ = f;
  file_path_ = path;
  file_failing_ = false;
  return true;
}

bool Log::contains(std::string_view line) const {
  return std::find(lines_.begin(), lines_.end(), line) != lines_.end();
}

int Log::count(std::string_view line) const {
  return static_cast<int>(std::count(lines_.begin(), lines_.end(), line));
}

}  // namespace engine
