/*
 * Tests the command-line and content-check functions by calling them directly, without starting
 * the game. Level lists go straight to parse_levels, whole command lines go through the parse
 * helper, and check_content writes to temporary streams that are read back.
 */
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/check_content.hpp"
#include "app/options.hpp"

namespace {

TEST(Levels, ParsesRangesAndLists) {
  struct Case {
    const char* text;
    // Empty can stand for refusal because a list that is accepted yields at least one index.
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

// Puts a program name in front, as argv[0] is not read as an option. A refused command line comes
// back as default Options, so a test that expects refusal has to look at code.
app::Options parse(std::vector<std::string> args, int* code = nullptr) {
  args.insert(args.begin(), "kerbside");
  std::vector<char*> argv;
  // The pointers lead into the strings of args, so args must not change after this loop.
  for (auto& a : args) argv.push_back(a.data());
  int exit_code = -1;
  auto o = app::parse_command_line(static_cast<int>(argv.size()), argv.data(), exit_code);
  if (code) *code = exit_code;
  return o.value_or(app::Options{});
}

TEST(CommandLine, ReadsEveryOption) {
  // Mixes values bound straight to fields with ones converted after the parse, such as "2-3"
  // becoming indices 1 and 2.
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
}

TEST(CommandLine, CheckContentTakesAnOptionalDirectory) {
  EXPECT_EQ(parse({"--check-content"}).check_content, std::optional<std::string>(""));
  EXPECT_EQ(parse({"--check-content", "dir"}).check_content, std::optional<std::string>("dir"));
}

TEST(CommandLine, RefusesContradictionsAndUnknownValues) {
  // The library itself refuses three of these; "0-3" passes its parse and is refused by
  // parse_levels, because levels start at 1.
  for (std::vector<std::string> bad : {std::vector<std::string>{"--online", "--offline"},
                                       {"--ads", "sometimes"},
                                       {"--autoplay", "0-3"},
                                       {"--frobnicate"}}) {
    int code = 0;
    parse(bad, &code);
    EXPECT_NE(code, 0) << bad[0];
  }
}

TEST(CheckContent, ExitsNonZeroNamingTheFault) {
  const auto dir = std::filesystem::temp_directory_path() / "kerbside_check_content_test";
  // Clears what an earlier run may have left: a failing ASSERT_NE below returns before the cleanup
  // at the end.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  EXPECT_EQ(app::check_content(dir, out, err), 1);
  // The stream was just written, so it must be repositioned before it can be read from the start.
  std::rewind(err);
  char line[256] = {};
  ASSERT_NE(std::fgets(line, sizeof line, err), nullptr);
  // The directory is empty, so the first error reported is the missing city.json; only that line
  // is compared, not the closing count.
  EXPECT_STREQ(line, "city.json: file not found\n");
  std::fclose(out);
  std::fclose(err);
  std::filesystem::remove_all(dir);
}

}  // namespace
