// Replays the fuzzers' seed corpora and every input they ever broke the
// content loader or the navigation tile reader with (regressions/), through
// the same checks the fuzzers run.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "fuzz/content_harness.hpp"
#include "fuzz/navtile_harness.hpp"

namespace {

namespace fs = std::filesystem;

// The content is read once, at the first call, and shared by the tests in this file. Callers check
// its error field before they use the files.
const fuzz::BaseContent& base() {
  static const fuzz::BaseContent b = fuzz::read_base_content(content::default_content_dir());
  return b;
}

// Binary mode keeps the bytes as stored, so an input with a "\r\n" header reaches the loader
// unchanged on every platform.
std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A missing directory yields an empty list instead of an exception. Names that start with a dot
// are left out.
std::vector<fs::path> inputs_in(const fs::path& dir) {
  std::vector<fs::path> out;
  if (fs::is_directory(dir))
    for (const auto& e : fs::directory_iterator(dir))
      if (e.is_regular_file() && e.path().filename().string()[0] != '.') out.push_back(e.path());
  // The directory iterator promises no order; sorting makes each run replay the inputs in the same
  // sequence.
  std::sort(out.begin(), out.end());
  return out;
}

// One line for each error in its original order, so the string comparison below covers order and
// wording too.
std::string all_errors(const content::Errors& errors) {
  std::string out;
  for (const auto& e : errors) out += e.text() + "\n";
  return out;
}

class Replay : public testing::TestWithParam<const char*> {};

TEST_P(Replay, EveryKeptInputKeepsThePromises) {
  ASSERT_TRUE(base().error.empty()) << base().error;
  const auto files = inputs_in(fs::path(KERBSIDE_FUZZ_DIR) / GetParam());
  for (const auto& f : files) {
    SCOPED_TRACE(f.string());
    const std::string data = read_all(f);
    const auto v = fuzz::check_content_input(data, base());
    EXPECT_TRUE(v.ran) << "the first line names no content file";
    EXPECT_EQ(v.broken, "");
    // The fuzzer's shortcut must judge as the game's own load does.
    if (auto input = fuzz::split_content_input(data)) {
      const auto r = fuzz::load_like_the_game(*input, base());
      EXPECT_EQ(r.ok(), v.accepted);
      EXPECT_EQ(all_errors(r.errors), v.errors);
    }
  }
  // With an empty or misplaced directory the loop above would run zero times and pass, hence the
  // minimum for the seed corpus.
  if (std::string(GetParam()) == "corpus/content") {
    EXPECT_GE(files.size(), 18u);
  }
}

INSTANTIATE_TEST_SUITE_P(Kept, Replay, testing::Values("corpus/content", "regressions/content"));

// Tiles the game wrote are read back whole; what once crashed Detour is
// refused before Detour sees it.
TEST(NavTileReplay, EveryKeptInputKeepsThePromises) {
  const auto corpus = inputs_in(fs::path(KERBSIDE_FUZZ_DIR) / "corpus/navtile");
  ASSERT_GE(corpus.size(), 4u);
  for (const auto& f : corpus) {
    SCOPED_TRACE(f.string());
    const auto v = fuzz::check_navtile_input(read_all(f));
    EXPECT_EQ(v.broken, "");
    // Seeds are the game's own cache files and the tiles inside them.
    EXPECT_TRUE(f.extension() == ".navtile" ? v.file_accepted : v.tile_accepted);
  }
  const auto found = inputs_in(fs::path(KERBSIDE_FUZZ_DIR) / "regressions/navtile");
  ASSERT_GE(found.size(), 2u);
  for (const auto& f : found) {
    SCOPED_TRACE(f.string());
    const auto v = fuzz::check_navtile_input(read_all(f));
    EXPECT_EQ(v.broken, "");
    EXPECT_FALSE(v.file_accepted || v.tile_accepted);
  }
}

// The harness itself: the named file really replaces the shipped one.
TEST(ContentHarness, ReplacesTheNamedFile) {
  ASSERT_TRUE(base().error.empty()) << base().error;
  const std::string shipped_buses = base().files.files.at("buses.json");
  struct Case {
    std::string input;
    bool ran, accepted;
  } cases[] = {
      {"buses.json\n" + shipped_buses, true, true}, {"buses.json\r\n" + shipped_buses, true, true},
      {"buses.json\n{\"buses\": []}", true, false}, {"levels/level03.json\n[]", true, false},
      {"levels/level16.json\n{}", false, false},    {"no header line", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input.substr(0, 40));
    const auto v = fuzz::check_content_input(c.input, base());
    EXPECT_EQ(v.ran, c.ran);
    EXPECT_EQ(v.accepted, c.accepted);
    // Rejected content, such as the empty bus list, is a proper answer of the loader and not a
    // broken promise.
    EXPECT_EQ(v.broken, "");
  }
}

}  // namespace
