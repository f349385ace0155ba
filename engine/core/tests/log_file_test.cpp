#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "engine/core/log.hpp"

namespace {

// A log file on a full disk takes no lines: that is said once on stderr,
// not swallowed.
TEST(LogFile, AFileThatTakesNoLinesIsReportedOnce) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full here";
  engine::Log log;
  log.set_echo(false);
  std::string error;
  ASSERT_TRUE(log.open_file("/dev/full", &error)) << error;
  testing::internal::CaptureStderr();
  log.write("level failed");
  log.write("mission complete--");
  const std::string said = testing::internal::GetCapturedStderr();
  const std::string line = "cannot write the log file /dev/full: No space left on device";
  ASSERT_NE(said.find(line), std::string::npos) << said;
  EXPECT_EQ(said.find(line), said.rfind(line)) << said;
}

}  // namespace
