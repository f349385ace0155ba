// Inputs the content fuzzer broke the loader with, as loader cases. The raw
// inputs are kept in fuzz/regressions/ as well and replayed there.

#include <cstdlib>
#include <functional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "game/content/loader.hpp"

namespace {

using nlohmann::json;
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

// The shipped content with one file edited.
content::LoadResult load_with(const std::string& file, const std::function<void(json&)>& edit) {
  const char* src = std::getenv("KERBSIDE_SOURCE_DIR");
  const std::filesystem::path dir = std::filesystem::path(src ? src : ".") / "content";
  content::DirectorySource shipped(dir);
  content::MemorySource m;
  for (std::string f : {"city.json", "buses.json", "stops.json"})
    m.files[f] = shipped.read(f).value();
  for (int i = 0; i < content::kLevelCount; ++i)
    m.files[content::level_file(i)] = shipped.read(content::level_file(i)).value();
  json j = json::parse(m.files.at(file));
  edit(j);
  m.files[file] = j.dump(1);
  return content::load_content(m);
}

content::LoadResult load_with_city(const std::function<void(json&)>& edit) {
  return load_with("city.json", edit);
}

std::string all_errors(const content::Errors& errors) {
  std::string out;
  for (const auto& e : errors) out += e.text() + "\n";
  return out;
}

// 1e39 is a finite double but no float: it became infinity and, as a walker's
// position, passed every distance check.
TEST(FuzzFindingCity, NumberBeyondAFloatIsRefused) {
  const auto r = load_with_city([](json& c) {
    c["walkers"][0]["pose"]["position"] = {1e39, 0.0, 1e39};
  });
  EXPECT_THAT(all_errors(r.errors),
              HasSubstr("city.json: /walkers/0/pose/position/0: expected a number between "
                        "-3.4e38 and 3.4e38, found 1e+39"));
}

// A road node far away made the road-clearance check sample the road every
// half metre: seconds for a node a thousand kilometres out, and a float to
// int overflow (which clang's sanitizer reports) for one further still.
TEST(FuzzFindingCity, FarRoadNodeIsRefused) {
  const auto r = load_with_city([](json& c) {
    c["roads"]["nodes"][0]["position"] = {1e30, -100.0};
  });
  EXPECT_FALSE(r.ok());
}

// The clearance check without sampling must still see a building that a road
// runs straight through, far from the road's ends and the building's corners.
TEST(FuzzFindingCity, RoadThroughABuildingIsStillFound) {
  const auto r = load_with_city([](json& c) {
    c["blocks"][0]["buildings"][0]["area"] = {{"min", {-120.0, -130.0}}, {"max", {-110.0, -70.0}}};
  });
  EXPECT_THAT(all_errors(r.errors),
              HasSubstr("city.json: /blocks/0/buildings/0/area: the building reaches onto the "
                        "road from A1 to B1"));
}

// A check comparing two fields raised its error on the missing one of them,
// whose view had no report to write to: a null dereference.
TEST(FuzzFindingComparedFields, AMissingOneIsReportedOnce) {
  struct Case {
    const char* file;
    std::function<void(json&)> edit;
    const char* expected;
  } cases[] = {
      {"city.json",
       [](json& c) {
         c["traffic"].erase("despawn_radius");
         c["traffic"]["spawn_radius"] = 420;
       },
       "city.json: /traffic: missing field \"despawn_radius\""},
      {"city.json",
       [](json& c) {
         c["water"][0].erase("floor");
         c["water"][0]["surface"] = -20;
       },
       "city.json: /water/0: missing field \"floor\""},
      {"buses.json",
       [](json& c) {
         c["buses"][0]["driving"].erase("wheelbase");
         c["buses"][0]["size"][2] = 5.0;
       },
       "buses.json: /buses/0/driving: missing field \"wheelbase\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    const auto r = load_with(c.file, c.edit);
    const std::string errors = all_errors(r.errors);
    EXPECT_THAT(errors, HasSubstr(c.expected));
    EXPECT_THAT(errors, testing::Not(HasSubstr("must lie below")));
    EXPECT_THAT(errors, testing::Not(HasSubstr("must be greater than")));
    EXPECT_THAT(errors, testing::Not(HasSubstr("must be shorter")));
  }
}

}  // namespace
