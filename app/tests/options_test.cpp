/*
 * Tests the level list parser, the command line and the content check through their public
 * functions. The command-line tests go through the parse helper, which builds an argv and returns
 * the resulting options. Refusals are checked by exit code and by a piece of the message captured
 * from stderr, so changing that wording means changing the tables here. Several expectations
 * assume 15 levels.
 */
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/check_content.hpp"
#include "app/options.hpp"

namespace {

// Covers single levels, ranges and mixed lists, then the ways a list can fail: out of bounds,
// falling, repeated, not numeric, or with an empty part.
TEST(Levels, ParsesRangesAndLists) {
  struct Case {
    const char* text;
    // An empty list can stand for a refusal because parse_levels never succeeds with no levels.
    std::vector<int> want;  // empty: refused
  };
  const Case cases[] = {
      {"1-15", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
      {"4", {3}},
      {"1-3,7,9-10", {0, 1, 2, 6, 8, 9}},
      {"0", {}},
      {"16", {}},
      {"3-2", {}},
      {"2,1", {}},
      {"1-3,3", {}},
      {"a-b", {}},
      {"", {}},
      {"1,", {}},
  };
  for (const auto& c : cases) {
    // Names the failing text in the output, since all cases share the same assertions.
    SCOPED_TRACE(c.text);
    std::string why;
    auto got = app::parse_levels(c.text, &why);
    if (c.want.empty()) {
      EXPECT_FALSE(got.has_value());
      EXPECT_FALSE(why.empty());
    } else {
      ASSERT_TRUE(got.has_value()) << why;
      EXPECT_EQ(*got, c.want);
    }
  }
}

// Runs parse_command_line on args with a program name put in front. A refused line comes back as
// default Options, so a test that must tell a refusal from plain defaults has to pass code. The
// pointers in argv point into args, which is taken by value and stays unchanged while they are in
// use.
app::Options parse(std::vector<std::string> args, int* code = nullptr) {
  args.insert(args.begin(), "kerbside");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  // Neither 0 nor the usage code, so a parse that failed to set the exit code would show up.
  int exit_code = -1;
  auto o = app::parse_command_line(static_cast<int>(argv.size()), argv.data(), exit_code);
  if (code) *code = exit_code;
  return o.value_or(app::Options{});
}

// Gives many options at once to show that they do not disturb each other. An option left out must
// keep its default: check_content stays unset and the camera stays "chase".
TEST(CommandLine, ReadsEveryOption) {
  auto o = parse({"--headless", "--autoplay", "2-3", "--seed", "42", "--offline", "--ads",
                  "notready", "--prefs", "/tmp/p.db", "--log", "/tmp/l.txt", "--content", "c"});
  EXPECT_TRUE(o.headless);
  EXPECT_EQ(o.autoplay, (std::vector<int>{1, 2}));
  EXPECT_EQ(o.seed, 42u);
  EXPECT_EQ(o.network, app::Network::Offline);
  EXPECT_EQ(o.ads, app::AdsOutcome::NotReady);
  EXPECT_EQ(o.prefs, "/tmp/p.db");
  EXPECT_EQ(o.log_file, "/tmp/l.txt");
  EXPECT_EQ(o.content_dir, "c");
  EXPECT_FALSE(o.check_content.has_value());
  EXPECT_EQ(o.camera, "chase");
  EXPECT_EQ(parse({"--camera", "doors"}).camera, "doors");
}

// Both forms must leave check_content set, because main runs the check only then.
TEST(CommandLine, CheckContentTakesAnOptionalDirectory) {
  EXPECT_EQ(parse({"--check-content"}).check_content, std::optional<std::string>(""));
  EXPECT_EQ(parse({"--check-content", "dir"}).check_content, std::optional<std::string>("dir"));
}

// Each case must end with kUsageError, whether the library refused it during the parse or a later
// check did. The says text is searched for anywhere in stderr, so it need only be the part that
// matters.
TEST(CommandLine, RefusesWhatItCannotHonourWithOneCodeAndAPlainReason) {
  struct Case {
    std::vector<std::string> args;
    const char* says;  // part of the message
  };
  const Case cases[] = {
      {{"--online", "--offline"}, "--offline"},
      {{"--ads", "sometimes"}, "sometimes"},
      {{"--autoplay", "0-3"}, "levels run from 1 to 15"},
      {{"--frobnicate"}, "--frobnicate"},
      // The generator takes 32 bits: nothing wraps or saturates into a seed.
      {{"--seed", "-1"}, "--seed must be from 0 to 4294967295"},
      {{"--seed", "4294967296"}, "--seed must be from 0 to 4294967295"},
      {{"--seed", "18446744073709551616"}, "--seed must be from 0 to 4294967295"},
      {{"--seed", "99999999999999999999"}, "--seed must be from 0 to 4294967295"},
      {{"--seed", "1.5"}, "--seed must be a whole number from 0 to 4294967295"},
      {{"--monkey", "0"}, "--monkey must be at least 1"},
      {{"--monkey", "-99999999999999999999"}, "--monkey must be at least 1"},
      {{"--frames", "-3"}, "--frames must be at least 1"},
      {{"--frames", "ten"}, "--frames must be a whole number, at least 1"},
      {{"--level", "16", "--scene", "GamePlay"}, "--level must be from 1 to 15"},
      // Not a number, nor a number without end, passes a range check.
      {{"--fps", "nan"}, "--fps must be a number from 10 to 240"},
      {{"--fps", "-nan"}, "--fps must be a number from 10 to 240"},
      {{"--fps", "inf"}, "--fps must be a number from 10 to 240"},
      {{"--fps", "1e999"}, "--fps must be a number from 10 to 240"},
      {{"--fps", "5"}, "--fps must be a number from 10 to 240"},
      {{"--uncapped", "--fps", "30"}, "--fps"},
      // An option without its partner, or for the window in a headless run.
      {{"--level", "5"}, "--level needs --scene GamePlay"},
      {{"--until", "parked"}, "--until needs --autoplay"},
      {{"--autoplay", "2", "--scene", "GamePlay"}, "--autoplay plays from the menu"},
      {{"--headless", "--scene", "GamePlay", "--level", "5"},
       "--scene needs the window; drop --headless"},
      {{"--headless", "--frames", "30"}, "--frames needs the window"},
      {{"--monkey", "100", "--script", "1:back"}, "--script needs the window; --monkey"},
      {{"--headless", "--uncapped"}, "--uncapped needs the window"},
      {{"--headless", "--camera", "cockpit"}, "--camera needs the window"},
      {{"--camera", "roof"}, "roof"},
      {{"--monkey", "100", "--fps", "30"}, "--fps does not go with --monkey"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    int code = -1;
    // Capturing has to begin before the parse, as the refusal is printed from inside it.
    testing::internal::CaptureStderr();
    parse(c.args, &code);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, app::kUsageError);
    EXPECT_NE(said.find(c.says), std::string::npos) << said;
  }
}

// Holds the accepting side of the limits: the smallest and largest values pass, and options that
// belong together are not refused. The refusals just beyond these limits are in the test above.
TEST(CommandLine, TakesTheWholeRangeOfEveryNumberAndWhatFitsTogether) {
  auto o = parse({"--seed", "4294967295", "--monkey", "1"});
  EXPECT_EQ(o.seed, 4294967295u);
  EXPECT_EQ(o.monkey, 1);
  EXPECT_TRUE(o.headless) << "the monkey plays without a window";
  EXPECT_EQ(parse({"--fps", "240"}).fps, 240.0);
  EXPECT_EQ(parse({"--seed", "0"}).seed, 0u);
  EXPECT_EQ(parse({"--fps", "10"}).fps, 10.0);
  // Without --fps the optional stays empty, which lets each way of playing choose its own rate: 60
  // for a headless run, 0 handed to the window.
  EXPECT_FALSE(parse({}).fps.has_value());
  o = parse({"--scene", "GamePlay", "--level", "15", "--frames", "2", "--uncapped", "--stats"});
  EXPECT_EQ(o.level, 15);
  EXPECT_EQ(o.frames, 2);
  EXPECT_TRUE(o.uncapped);
  // --until is accepted here because --autoplay is present, and --frames because the run is not
  // headless.
  o = parse({"--autoplay", "3,5-7", "--until", "parked", "--frames", "30"});
  EXPECT_EQ(o.autoplay, (std::vector<int>{2, 4, 5, 6}));
  EXPECT_EQ(o.until, "parked");
  int code = -1;
  parse({"--headless", "--mute"}, &code);
  EXPECT_EQ(code, 0) << "nothing plays headless: --mute is honoured";
  // Help is printed to stdout, while refusals go to stderr.
  testing::internal::CaptureStdout();
  parse({"--help"}, &code);
  const std::string help = testing::internal::GetCapturedStdout();
  EXPECT_EQ(code, 0);
  EXPECT_NE(help.find("0 to 4294967295"), std::string::npos) << "the seed's range is stated";
}

// An empty directory must fail the check with exit code 1, and the first error line must name the
// missing file.
TEST(CheckContent, ExitsNonZeroNamingTheFault) {
  const auto dir = std::filesystem::temp_directory_path() / "kerbside_check_content_test";
  // Clears anything an earlier, interrupted run left behind, so that the directory is truly empty.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  // Temporary files stand in for the two output streams, so the report can be read back.
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  EXPECT_EQ(app::check_content(dir, out, err), 1);
  // The position is at the end after writing, so it goes back to the start before reading.
  std::rewind(err);
  char line[256] = {};
  ASSERT_NE(std::fgets(line, sizeof line, err), nullptr);
  // fgets keeps the newline, so the comparison also covers the end of the line.
  EXPECT_STREQ(line, "city.json: file not found\n");
  std::fclose(out);
  std::fclose(err);
  std::filesystem::remove_all(dir);
}

}  // namespace
