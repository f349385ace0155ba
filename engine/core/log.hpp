#pragma once
// The game's log: plain lines, no level or code, written verbatim to stderr
// and optionally to a file, where each line carries its local time and each
// run starts with a header line. Tests read the lines back.

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// "2024-05-01 14:03:07.250", local time.
std::string local_timestamp();

class Log {
 public:
  Log() = default;
  ~Log();
  Log(const Log&) = delete;
  Log& operator=(const Log&) = delete;

  void write(std::string_view line);

  // Mirror every line to this file (appended), each after a timestamp, with
  // a "==== <time> <header>" line first so one run can be told from the next.
  // Returns false with the system's reason in `error` when it cannot be
  // opened; a line the file does not take is reported on stderr.
  bool open_file(const std::string& path, std::string* error = nullptr,
                 std::string_view header = "run started");
  void set_echo(bool echo) { echo_ = echo; }
  // Keep lines in memory for tests and tools; off by default in the game.
  void set_capture(bool capture) { capture_ = capture; }

  const std::vector<std::string>& lines() const { return lines_; }
  void clear() { lines_.clear(); }
  bool contains(std::string_view line) const;
  int count(std::string_view line) const;

 private:
  bool echo_ = true;
  bool capture_ = true;
  std::FILE* file_ = nullptr;
  std::string file_path_;
  bool file_failing_ = false;  // the last line could not be written to the file
  std::vector<std::string> lines_;
};

}  // namespace engine
