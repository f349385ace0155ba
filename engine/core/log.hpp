#pragma once
// The game's log: plain lines, no level or code, written verbatim to stderr
// and optionally to a file. Tests read the lines back.

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Log {
 public:
  Log() = default;
  ~Log();
  Log(const Log&) = delete;
  Log& operator=(const Log&) = delete;

  void write(std::string_view line);

  // Mirror every line to this file (appended). Returns false with a message
  // in `error` when the file cannot be opened; a line the file does not take
  // is reported on stderr.
  bool open_file(const std::string& path, std::string* error = nullptr);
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
