// Inputs the content fuzzer broke the loader with, as loader cases. The raw
// inputs are kept in fuzz/regressions/ as well and replayed there.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "game/content/loader.hpp"

namespace {

using testing::HasSubstr;

struct Finding {
  const char* what;
  const char* text;
  const char* expected;  // part of the one error reported
};

void PrintTo(const Finding& f, std::ostream* os) {
  *os << f.what;
}

class FuzzFinding : public testing::TestWithParam<Finding> {};

// Numbers beyond a double's range used to escape the loader as an exception
// and end the program.
TEST_P(FuzzFinding, IsAnErrorNotACrash) {
  const Finding& f = GetParam();
  content::Errors errors;
  content::Level level;
  content::parse_level(f.text, "levels/level02.json", 1, level, errors);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].file, "levels/level02.json");
  EXPECT_THAT(errors[0].text(), HasSubstr(f.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FuzzFinding,
    testing::Values(Finding{"huge number alone", "8e800", "malformed JSON at line 1, column 1"},
                    Finding{"huge number in a field", "{\n \"fair\": 1e400\n}",
                            "at line 2, column 10: number overflow parsing '1e400'"},
                    Finding{"huge negative number", "[-1e99999]", "number overflow"}),
    [](const testing::TestParamInfo<Finding>& i) {
      std::string n = i.param.what;
      for (char& c : n)
        if (c == ' ') c = '_';
      return n;
    });

}  // namespace
