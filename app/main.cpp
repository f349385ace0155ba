// kerbside: the game. With a display it opens the window; --headless runs
// the same game without one; --check-content validates the content.
#include <cstdio>

#include "app/check_content.hpp"
#include "app/options.hpp"
#include "app/play.hpp"
#include "game/content/loader.hpp"

int main(int argc, char** argv) {
  int exit_code = 0;
  auto options = app::parse_command_line(argc, argv, exit_code);
  if (!options) return exit_code;

  if (options->check_content) {
    const std::filesystem::path dir = options->check_content->empty()
                                          ? content::default_content_dir(argv[0])
                                          : std::filesystem::path(*options->check_content);
    return app::check_content(dir, stdout, stderr);
  }
  if (options->content_dir.empty())
    options->content_dir = content::default_content_dir(argv[0]).string();

  if (options->monkey > 0) options->headless = true;
  if (!options->headless) {
    const int window = app::play_in_window(*options);
    if (window != app::kNoWindow) return window;
  }
  return app::play_headless(*options);
}
