// The only translation unit that includes the command-line library.
#include <CLI/CLI.hpp>

#include "app/options.hpp"
#include "app/version.hpp"

namespace app {

std::optional<Options> parse_command_line(int argc, char** argv, int& exit_code) {
  Options o;
  CLI::App cli{"Kerbside: drive the city's buses from stop to stop against the clock.", "kerbside"};
  cli.set_version_flag("--version", std::string("kerbside ") + kVersion);
  cli.footer(
      "Progress and settings live in $XDG_DATA_HOME/kerbside, the navigation cache in "
      "$XDG_CACHE_HOME/kerbside, the window's log in $XDG_STATE_HOME/kerbside.\n"
      "KERBSIDE_CONTENT=DIR and KERBSIDE_ASSETS=DIR play other content and sounds. "
      "More in kerbside(6).");
  auto* check = cli.add_option("--check-content",
                               "Validate the content directory DIR (default: "
                               "the game's own) and exit non-zero on errors")
                    ->expected(0, 1)
                    ->type_name("[DIR]");
  cli.add_flag("--headless", o.headless, "Run without a window");
  std::string levels;
  cli.add_option("--autoplay", levels,
                 "Let the automated driver play these levels from the menu, e.g. 1-15 or 2,5-7")
      ->type_name("LEVELS");
  cli.add_option("--prefs", o.prefs,
                 "Use this preferences store file (headless runs otherwise "
                 "keep progress in memory)")
      ->type_name("PATH");
  cli.add_option("--seed", o.seed, "Seed of the game's random numbers (default 1)");
  cli.add_option("--log", o.log_file,
                 "Write the game's log lines to FILE (window runs default to "
                 "$XDG_STATE_HOME/kerbside/kerbside.log)")
      ->type_name("FILE");
  bool on = false, off = false;
  auto* online = cli.add_flag("--online", on,
                              "Report the device as online (adverts on the way); without --online "
                              "or --offline the game is online when a network interface other "
                              "than loopback is up");
  auto* offline = cli.add_flag("--offline", off, "Report the device as offline");
  online->excludes(offline);
  std::string ads = "finished";
  cli.add_option("--ads", ads, "How rewarded videos end: finished, failed, skipped or notready")
      ->check(CLI::IsMember({"finished", "failed", "skipped", "notready"}));
  cli.add_option("--content", o.content_dir, "Content directory to play")->type_name("DIR");
  cli.add_option("--screenshot", o.screenshot,
                 "Window: write a PNG of the last frame rendered (frame N of --frames, "
                 "default 120) to FILE, then exit")
      ->type_name("FILE");
  cli.add_option("--fps", o.fps, "Frames per second of game time in headless runs (default 60)")
      ->check(CLI::Range(10.0, 240.0));
  cli.add_option("--monkey", o.monkey,
                 "Play FRAMES frames at random, checking the game's invariants after each "
                 "(headless; --seed chooses the play; with --autoplay the driver plays and the "
                 "monkey taps now and then)")
      ->type_name("FRAMES")
      ->check(CLI::PositiveNumber);
  auto* quiet =
      cli.add_flag("--quiet", o.quiet, "Do not echo the game's log lines to the terminal");
  cli.add_flag("--verbose", o.verbose,
               "Echo the game's log lines to the terminal as well as to the log file")
      ->excludes(quiet);
  cli.add_option("--frames", o.frames,
                 "Window: render N frames, then write the screenshot (if any) and exit")
      ->type_name("N")
      ->check(CLI::PositiveNumber);
  cli.add_option("--scene", o.scene, "Window: start in this scene instead of the menu")
      ->check(CLI::IsMember({"NewMenu", "GamePlay"}));
  cli.add_option("--level", o.level, "With --scene GamePlay: the level to play (1-15)")
      ->check(CLI::Range(1, 15));
  cli.add_option("--script", o.script,
                 "Window: scripted input, FRAME:ACTION[:ARG];... (tap:NAME, drive:S,T,B, back, "
                 "click:X,Y)")
      ->type_name("TEXT");
  cli.add_option("--until", o.until,
                 "Window with --autoplay: let the driver play until the bus is parked at a stop "
                 "or the level is complete, then render --frames frames")
      ->check(CLI::IsMember({"parked", "complete"}));
  cli.add_flag("--mobile", o.mobile, "Window: on-screen driving controls on a desktop");
  cli.add_flag("--fullscreen", o.fullscreen, "Window: start in full screen");
  cli.add_flag("--mute", o.mute, "Window: no sound");
  cli.add_flag("--stats", o.stats,
               "Window: print frame rate, start-up time and peak memory at exit");

  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    exit_code = cli.exit(e);
    return std::nullopt;
  }
  if (check->count() > 0) o.check_content = check->results().empty() ? "" : check->results()[0];
  if (!levels.empty()) {
    std::string why;
    auto parsed = parse_levels(levels, &why);
    if (!parsed) {
      std::fprintf(stderr, "--autoplay: %s\n", why.c_str());
      exit_code = 2;
      return std::nullopt;
    }
    o.autoplay = *parsed;
  }
  if (on) o.network = Network::Online;
  if (off) o.network = Network::Offline;
  if (ads == "failed") o.ads = AdsOutcome::Failed;
  if (ads == "skipped") o.ads = AdsOutcome::Skipped;
  if (ads == "notready") o.ads = AdsOutcome::NotReady;
  exit_code = 0;
  return o;
}

}  // namespace app
