#pragma once
// What the command line asks for. Parsing lives in cli.cpp alone, because
// the command-line library is slow to compile.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace app {

// The exit code of every refused command line.
inline constexpr int kUsageError = 2;

enum class AdsOutcome { Finished, Failed, Skipped, NotReady };
enum class Network { Auto, Online, Offline };

struct Options {
  bool headless = false;
  std::optional<std::string> check_content;  // set (maybe empty: default dir) for --check-content
  std::vector<int> autoplay;                 // 0-based level indices, in play order
  std::string prefs;       // empty: the player's store (window) or memory (headless)
  std::uint32_t seed = 1;  // the generator takes 32 bits; the parser refuses more
  std::string log_file;
  Network network = Network::Auto;
  AdsOutcome ads = AdsOutcome::Finished;
  std::string content_dir;  // empty: found next to the program or in the source tree
  std::string screenshot;
  // Frames drawn per second: the rate a headless run pretends to draw at
  // (60 when not given); a window's cap instead of the display's rate.
  std::optional<double> fps;
  bool quiet = false;
  bool verbose = false;  // the game's log lines on the terminal too
  long monkey = 0;       // frames of random play with invariant checks (--monkey); 0: none
  // Window runs: frames to render before the screenshot (0: until quit), the
  // first scene and its level (1-based), scripted input, and a state the
  // automated driver plays up to before the window opens.
  int frames = 0;
  std::string scene;  // empty: the menu
  int level = 1;
  std::string script;
  std::string until;  // "", "parked" or "complete"
  bool mobile = false;
  std::string camera = "chase";  // the view to start in: chase, cockpit or doors
  bool fullscreen = false;
  bool mute = false;
  bool stats = false;
  bool uncapped = false;  // window: no vsync, no cap
};

// Parses "1-15", "4", "1-3,7,9-10" (1-based, inclusive) into 0-based
// indices. Returns nullopt with a reason on anything else.
std::optional<std::vector<int>> parse_levels(const std::string& text, std::string* error);

// Parses argv. Returns nullopt when the program should exit at once (help,
// version or a usage error), with the exit code in `exit_code`.
std::optional<Options> parse_command_line(int argc, char** argv, int& exit_code);

}  // namespace app
