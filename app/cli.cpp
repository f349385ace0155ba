// The only translation unit that includes the command-line library.
#include <CLI/CLI.hpp>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

#include "app/options.hpp"
#include "app/version.hpp"
#include "game/content/content.hpp"

namespace app {

namespace {

// The numbers the options take, read as a person types them: whole numbers
// are digits (a sign in front at most), real numbers finite. A refusal says
// what the option takes in the words of its help, never the type's limits.
struct WholeRange {
  // Both ends are inclusive, so a --level of 1 or of kLevelCount is accepted.
  long long lo, hi;
  bool open_top;  // hi is only the type's limit: say "at least lo"
};

// Builds the refusal for text that is not a whole number. read_whole appends the offending text to
// it, giving for example: --frames must be a whole number, at least 1, not "ten".
std::string whole_wants(const char* name, WholeRange r) {
  if (r.open_top)
    return std::string(name) + " must be a whole number, at least " + std::to_string(r.lo);
  return std::string(name) + " must be a whole number from " + std::to_string(r.lo) + " to " +
         std::to_string(r.hi);
}

// Returns the number, or nullopt with a full sentence in *error, which must not be null. Refusals
// come in two kinds: text that is no whole number, and a whole number outside r. The caller may
// narrow the result without a further check as long as r lies within the target type.
std::optional<long long> read_whole(const char* name, const std::string& text, WholeRange r,
                                    std::string* error) {
  const char* first = text.data();
  const char* last = text.data() + text.size();
  // std::from_chars accepts a leading minus but not a plus, so the plus is stepped over here:
  // "+42" is read from the 4.
  if (first != last && *first == '+') ++first;
  long long v = 0;
  // For digits too large for long long, from_chars reports result_out_of_range, leaves v at 0 and
  // still moves end past the digits. Such text therefore gets through the syntax test below and is
  // refused as a range error.
  const auto [end, ec] = std::from_chars(first, last, v);
  // An empty text or a lone "+" leaves first equal to last. Trailing characters leave end short of
  // last: "1.5" stops at the dot, so it is refused rather than read as 1.
  if (first == last || end != last || ec == std::errc::invalid_argument) {
    *error = whole_wants(name, r) + ", not \"" + text + "\"";
    return std::nullopt;
  }
  // The sign is taken from the text because v stays 0 when the number does not fit.
  const bool negative = !text.empty() && text[0] == '-';
  // Both the error code and the bounds are needed. For --seed, 4294967296 parses and exceeds hi,
  // while 99999999999999999999 does not parse and leaves v at 0, which the bounds alone would
  // accept as a seed.
  if (ec == std::errc::result_out_of_range || v < r.lo || v > r.hi) {
    if (r.open_top && (negative || v < r.lo))
      *error = std::string(name) + " must be at least " + std::to_string(r.lo);
    else if (r.open_top)
      *error = std::string(name) + " must be at most " + std::to_string(r.hi);
    else
      *error = std::string(name) + " must be from " + std::to_string(r.lo) + " to " +
               std::to_string(r.hi);
    return std::nullopt;
  }
  return v;
}

// The counterpart of read_whole for real numbers, with lo and hi inclusive: for --fps both 10 and
// 240 pass. It has one message for every refusal, and adds the text itself only when that is not a
// finite number.
std::optional<double> read_real(const char* name, const std::string& text, double lo, double hi,
                                std::string* error) {
  // %g prints the bounds without trailing zeros, so 10.0 and 240.0 read as "from 10 to 240".
  auto wants = [&] {
    char b[160];
    std::snprintf(b, sizeof b, "%s must be a number from %g to %g", name, lo, hi);
    return std::string(b);
  };
  const char* first = text.data();
  const char* last = text.data() + text.size();
  if (first != last && *first == '+') ++first;
  double v = 0.0;
  const auto [end, ec] = std::from_chars(first, last, v);
  // from_chars accepts "nan" and "inf" as valid input, so isfinite has to refuse them. NaN
  // compares false with both bounds and would otherwise pass the range test below. "1e999" is
  // caught earlier by ec, as out of range.
  if (first == last || end != last || ec != std::errc() || !std::isfinite(v)) {
    *error = wants() + ", not \"" + text + "\"";
    return std::nullopt;
  }
  if (v < lo || v > hi) {
    *error = wants();
    return std::nullopt;
  }
  return v;
}

}  // namespace

// Works in three stages: the library fills the bound variables, the numeric texts are converted
// and range-checked, and then combinations of options are tested. The first failure ends the
// parse, so one run reports one problem. exit_code is set on every path.
std::optional<Options> parse_command_line(int argc, char** argv, int& exit_code) {
  Options o;
  // Taken from the content's level count, so the help text and the accepted range cannot drift
  // apart.
  const std::string levels_1_to_n = "1-" + std::to_string(content::kLevelCount);
  CLI::App cli{"Kerbside: drive the city's buses from stop to stop against the clock.", "kerbside"};
  cli.set_version_flag("--version", std::string("kerbside ") + kVersion);
  cli.footer(
      "Progress and settings live in $XDG_DATA_HOME/kerbside, the navigation cache in "
      "$XDG_CACHE_HOME/kerbside, the window's log in $XDG_STATE_HOME/kerbside.\n"
      "KERBSIDE_CONTENT=DIR and KERBSIDE_ASSETS=DIR play other content and sounds. "
      "More in kerbside(6).\n"
      "Keys (by default; Settings rebinds them): arrows or WASD drive, Space handbrake, E or "
      "Enter doors, L or H headlights, Q and R left and right indicators, X hazard lights, B "
      "horn (held), C camera, M city map, P pause, Escape back, F11 full screen. Gamepad: left "
      "stick, triggers, A doors, Y headlights, D-pad left and right indicators, D-pad up hazard "
      "lights, D-pad down city map, X horn, left shoulder camera, Start pause, B back.");
  // No variable is bound here, because DIR may be left out. Whether the option was given, and with
  // what, is read from count() and results() after the parse.
  auto* check = cli.add_option("--check-content",
                               "Validate the content directory DIR (default: "
                               "the game's own) and exit non-zero on errors")
                    ->expected(0, 1)
                    ->type_name("[DIR]");
  cli.add_flag("--headless", o.headless, "Run without a window");
  std::string levels;
  auto* autoplay =
      cli.add_option("--autoplay", levels,
                     "Let the automated driver play these levels from the menu, e.g. " +
                         levels_1_to_n + " or 2,5-7")
          ->type_name("LEVELS");
  cli.add_option("--prefs", o.prefs,
                 "Use this preferences store file (headless runs otherwise "
                 "keep progress in memory)")
      ->type_name("PATH");
  // The numbers are bound as strings so that the library does no conversion of its own. read_whole
  // and read_real then decide what is accepted and word the refusal. A string still empty after
  // the parse leaves the default in Options untouched.
  std::string seed, fps, monkey, frames, level;
  cli.add_option("--seed", seed,
                 "Seed of the game's random numbers, a whole number from 0 to 4294967295 "
                 "(default 1)")
      ->type_name("N");
  cli.add_option("--log", o.log_file,
                 "Write the game's log lines to FILE (window runs default to "
                 "$XDG_STATE_HOME/kerbside/kerbside.log)")
      ->type_name("FILE");
  // Two separate flags give three outcomes: with neither set, o.network keeps its default, Auto.
  bool on = false, off = false;
  auto* online = cli.add_flag("--online", on,
                              "Report the device as online (adverts on the way); without --online "
                              "or --offline the game is online when a network interface other "
                              "than loopback is up");
  auto* offline = cli.add_flag("--offline", off, "Report the device as offline");
  // Giving both makes the parse itself fail, so on and off are never both true further down.
  online->excludes(offline);
  std::string ads = "finished";
  cli.add_option("--ads", ads, "How rewarded videos end: finished, failed, skipped or notready")
      ->check(CLI::IsMember({"finished", "failed", "skipped", "notready"}));
  cli.add_option("--content", o.content_dir, "Content directory to play")->type_name("DIR");
  auto* screenshot = cli.add_option("--screenshot", o.screenshot,
                                    "Window: write a PNG of the last frame rendered (frame N of "
                                    "--frames, default 120) to FILE, then exit")
                         ->type_name("FILE");
  auto* fps_option =
      cli.add_option("--fps", fps,
                     "Frames drawn per second, 10 to 240: a headless run pretends to draw this "
                     "many (default 60), a window draws at most this many instead of the "
                     "display's rate. The game's logic runs at 60 ticks a second either way")
          ->type_name("N");
  cli.add_option("--monkey", monkey,
                 "Play FRAMES frames at random, checking the game's invariants after each "
                 "(headless; --seed chooses the play; with --autoplay the driver plays and the "
                 "monkey taps now and then)")
      ->type_name("FRAMES");
  auto* quiet =
      cli.add_flag("--quiet", o.quiet, "Do not echo the game's log lines to the terminal");
  cli.add_flag("--verbose", o.verbose,
               "Echo the game's log lines to the terminal as well as to the log file")
      ->excludes(quiet);
  auto* frames_option =
      cli.add_option("--frames", frames,
                     "Window: render N frames, then write the screenshot (if any) and exit")
          ->type_name("N");
  auto* scene =
      cli.add_option("--scene", o.scene, "Window: start in this scene instead of the menu")
          ->check(CLI::IsMember({"NewMenu", "GamePlay"}));
  auto* level_option =
      cli.add_option("--level", level,
                     "With --scene GamePlay: the level to play (" + levels_1_to_n + ")")
          ->type_name("N");
  auto* script = cli.add_option("--script", o.script,
                                "Window: scripted input, TICK:ACTION[:ARG];... at game ticks of "
                                "1/60 s (tap:NAME, drive:S,T,B, back, click:X,Y)")
                     ->type_name("TEXT");
  auto* until = cli.add_option("--until", o.until,
                               "Window with --autoplay: let the driver play until the bus is "
                               "parked at a stop or the level is complete, then render --frames "
                               "frames")
                    ->check(CLI::IsMember({"parked", "complete"}));
  auto* mobile =
      cli.add_flag("--mobile", o.mobile, "Window: on-screen driving controls on a desktop");
  auto* camera = cli.add_option("--camera", o.camera,
                                "Window: the view to start in: chase (behind the bus), cockpit "
                                "(the driver's seat, with the dashboard and mirrors) or doors "
                                "(over the doors while parked); C cycles them")
                     ->check(CLI::IsMember({"chase", "cockpit", "doors"}));
  auto* fullscreen = cli.add_flag("--fullscreen", o.fullscreen, "Window: start in full screen");
  cli.add_flag("--mute", o.mute, "Window: no sound");
  auto* stats = cli.add_flag("--stats", o.stats,
                             "Window: print what was drawn at exit: frames and game ticks, the "
                             "frame rate and its pacing, start-up time and peak memory");
  auto* uncapped = cli.add_flag("--uncapped", o.uncapped,
                                "Window: draw as fast as possible, without vsync or a frame-rate "
                                "cap (for measuring)");
  // A frame-rate cap contradicts drawing as fast as possible, so the library refuses the pair
  // during the parse.
  uncapped->excludes(fps_option);

  // Refusals found after the library's parse go through here. They share the usage code and stderr
  // with the library's own refusals, and returning the result of this call ends
  // parse_command_line.
  auto refuse = [&](const std::string& why) -> std::optional<Options> {
    std::fprintf(stderr, "kerbside: %s\nRun with --help for more information.\n", why.c_str());
    exit_code = kUsageError;
    return std::nullopt;
  };
  try {
    // --help and --version also leave by exception, so they skip every check below.
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // Help and version answer with 0; every refusal with the one usage code.
    const int code = cli.exit(e);
    exit_code = code == 0 ? 0 : kUsageError;
    return std::nullopt;
  }
  std::string why;
  // Held as long long to fit WholeRange. It bounds --frames so that the cast to int below cannot
  // lose anything.
  constexpr long long kMaxInt = std::numeric_limits<int>::max();
  if (!seed.empty()) {
    // The upper bound is that of the 32-bit seed, tested while the value is still a long long: -1
    // is refused here instead of wrapping to 4294967295 in the cast.
    auto v =
        read_whole("--seed", seed, {0, std::numeric_limits<std::uint32_t>::max(), false}, &why);
    if (!v) return refuse(why);
    o.seed = static_cast<std::uint32_t>(*v);
  }
  if (!fps.empty()) {
    auto v = read_real("--fps", fps, 10.0, 240.0, &why);
    if (!v) return refuse(why);
    o.fps = *v;
  }
  if (!monkey.empty()) {
    // The lower bound is 1 because 0 in Options::monkey means no monkey run.
    auto v = read_whole("--monkey", monkey, {1, std::numeric_limits<long>::max(), true}, &why);
    if (!v) return refuse(why);
    o.monkey = static_cast<long>(*v);
  }
  if (!frames.empty()) {
    auto v = read_whole("--frames", frames, {1, kMaxInt, true}, &why);
    if (!v) return refuse(why);
    o.frames = static_cast<int>(*v);
  }
  if (!level.empty()) {
    // The level stays 1-based in Options, unlike the autoplay list. play_in_window subtracts 1
    // when it selects the level.
    auto v = read_whole("--level", level, {1, content::kLevelCount, false}, &why);
    if (!v) return refuse(why);
    o.level = static_cast<int>(*v);
  }
  // The optional is set even when no DIR followed the option, so its being set is what tells main
  // to run the check.
  if (check->count() > 0) o.check_content = check->results().empty() ? "" : check->results()[0];
  if (!levels.empty()) {
    auto parsed = parse_levels(levels, &why);
    if (!parsed) return refuse("--autoplay: " + why);
    o.autoplay = *parsed;
  }

  // What the options ask for must fit together: nothing given is ignored.
  if (level_option->count() > 0 && o.scene != "GamePlay")
    return refuse("--level needs --scene GamePlay");
  // count() is used because it tells whether an option was given, whatever its value. o.level, for
  // instance, is 1 both by default and after --level 1.
  if (until->count() > 0 && autoplay->count() == 0)
    return refuse("--until needs --autoplay: the driver plays up to that point");
  if (autoplay->count() > 0 && o.scene == "GamePlay")
    return refuse("--autoplay plays from the menu; drop --scene GamePlay");
  // The monkey plays without a window, a tick a frame.
  if (o.monkey > 0 && fps_option->count() > 0)
    return refuse("--fps does not go with --monkey: the monkey plays one game tick a frame");
  // This must come before the headless test below, so that a --monkey run also refuses the window
  // options.
  if (o.monkey > 0) o.headless = true;
  if (o.headless) {
    // The ending depends on what ruled out the window. With --monkey there is no --headless to
    // drop, so the message reads "--script needs the window; --monkey plays without one".
    const char* without = o.monkey > 0 ? "--monkey plays without one" : "drop --headless";
    // The order decides which option is named when several are given: --headless --scene GamePlay
    // --level 5 complains about --scene. --fps is absent because a headless run uses it, and
    // --mute because it is accepted there. A new window-only option has to be added to this list
    // to be refused.
    for (const CLI::Option* w : {screenshot, frames_option, scene, level_option, script, until,
                                 mobile, camera, fullscreen, stats, uncapped})
      if (w->count() > 0) return refuse(w->get_name() + " needs the window; " + without);
  }

  if (on) o.network = Network::Online;
  if (off) o.network = Network::Offline;
  // "finished" needs no branch, being the default of Options::ads, and the IsMember check has
  // already refused other words.
  if (ads == "failed") o.ads = AdsOutcome::Failed;
  if (ads == "skipped") o.ads = AdsOutcome::Skipped;
  if (ads == "notready") o.ads = AdsOutcome::NotReady;
  exit_code = 0;
  return o;
}

}  // namespace app
