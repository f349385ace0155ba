/*
 * Checks what engine::Log leaves in a real file. Two loggers append to one temporary file in turn,
 * and the file is read back and matched by pattern, since the times can't be known beforehand.
 * Each logger has its own block, so it is destroyed before the next one opens the file and before
 * the file is read. A second test asks for the reason when opening fails.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "engine/core/log.hpp"

namespace {

std::vector<std::string> read_lines(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// Two runs appending to one file: each starts with its header, each line
// carries its time, and the echo and the captured lines stay bare.
TEST(LogFile, EachRunHasAHeaderAndEachLineATimestamp) {
  const auto path = std::filesystem::temp_directory_path() /
                    ("kerbside-log-test-" + std::to_string(getpid()) + ".log");
  // The log appends, so a file left by an earlier run would upset the line count.
  std::filesystem::remove(path);
  {
    engine::Log log;
    log.set_echo(false);
    ASSERT_TRUE(log.open_file(path.string(), nullptr, "kerbside 1.0 (window)"));
    log.write("loading level 0 with KivBus1");
    log.write("StopMarker1");
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{"loading level 0 with KivBus1", "StopMarker1"}));
  }
  {
    engine::Log log;
    log.set_echo(false);
    ASSERT_TRUE(log.open_file(path.string()));
    log.write("second run");
  }
  const auto lines = read_lines(path);
  std::filesystem::remove(path);
  // Header and two messages, then header and one message. ASSERT also guards the indexing below.
  ASSERT_EQ(lines.size(), 5u);
  const std::string stamp = R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3})";
  EXPECT_TRUE(
      std::regex_match(lines[0], std::regex("==== " + stamp + "  kerbside 1\\.0 \\(window\\)")))
      << lines[0];
  EXPECT_TRUE(std::regex_match(lines[1], std::regex(stamp + "  loading level 0 with KivBus1")))
      << lines[1];
  EXPECT_TRUE(std::regex_match(lines[2], std::regex(stamp + "  StopMarker1"))) << lines[2];
  // Opened without a title, a run is headed "run started".
  EXPECT_TRUE(std::regex_match(lines[3], std::regex("==== " + stamp + "  run started")))
      << lines[3];
  EXPECT_TRUE(std::regex_match(lines[4], std::regex(stamp + "  second run"))) << lines[4];
}

TEST(LogFile, AFileThatCannotBeOpenedSaysWhy) {
  engine::Log log;
  std::string why;
  EXPECT_FALSE(log.open_file("/nonexistent-dir/kerbside.log", &why));
  EXPECT_NE(why.find("No such file or directory"), std::string::npos) << why;
}

}  // namespace
