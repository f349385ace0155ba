#pragma once
// One run of the game: a runtime with the content's scenes and templates
// registered, the preferences store, the log, the network answer and the
// advertising services set up as asked. The app, the end-to-end tests and
// the benchmark all start the game through it.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/runtime.hpp"
#include "game/content/content.hpp"

namespace scenes {

enum class AdsMode { Finished, Failed, Skipped, NotReady };
enum class NetworkMode { Auto, Online, Offline };

struct SessionOptions {
  std::filesystem::path content_dir;
  // Empty: an in-memory store, gone when the run ends.
  std::filesystem::path prefs_path;
  std::uint64_t seed = 1;
  std::filesystem::path log_file;          // empty: none
  std::string log_header = "run started";  // the log file's first line of this run
  bool echo_log = true;                    // the game's log lines on stderr
  bool capture_log = false;                // keep them in memory (tests read them)
  NetworkMode network = NetworkMode::Auto;
  AdsMode ads = AdsMode::Finished;
  bool launch_urls = false;  // open outbound links in a browser (window runs)
};

class Session {
 public:
  // Loads the content and sets everything up; nullopt with the reasons (one
  // per line) in `error` when the content or the store cannot be used.
  static std::unique_ptr<Session> open(const SessionOptions& options, std::string* error);
  ~Session();

  engine::Runtime& runtime() { return *runtime_; }
  const content::Content& content() const { return *content_; }
  std::shared_ptr<const content::Content> shared_content() const { return content_; }
  // Loads the menu, as the game does when it starts.
  void start();
  // For the end of a run: stores what earlier writes could not. False, with
  // the reason in `why`, when some of the run's progress is still unsaved.
  bool save_progress(std::string* why);

 private:
  Session() = default;
  std::unique_ptr<engine::Runtime> runtime_;
  std::shared_ptr<const content::Content> content_;
};

// Puts the process-wide game state and package settings back to what a new
// process starts with, so that runs in one process do not leak into each other.
void reset_process_state();

}  // namespace scenes
