/*
 * Checks the shipped content, the loader's error reports, the table of fixed passenger stops and
 * the road graph. Most loader tests start from the shipped files held in memory, change one thing
 * and compare the report's text, so both the content and the exact wording of the messages are
 * part of what they pin down. The tests of special files work on a scratch copy on disk, because a
 * FIFO or a device cannot be imitated in memory. The road graph tests use a small square of roads
 * whose lengths can be added up by hand.
 */
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "game/content/level_table.hpp"
#include "game/content/loader.hpp"
#include "game/content/road_graph.hpp"

using nlohmann::json;
using testing::HasSubstr;

namespace {

// Without the environment variable the path is relative, so the tests then have to run from the
// directory that holds content/.
std::filesystem::path shipped_dir() {
  const char* src = std::getenv("KERBSIDE_SOURCE_DIR");
  return std::filesystem::path(src ? src : ".") / "content";
}

// The shipped content read into memory, so that each case can break one thing.
content::MemorySource shipped_files() {
  // value() throws when a file cannot be read, so a wrong content directory stops the test here
  // instead of showing up as a puzzling mismatch in its report.
  content::MemorySource m;
  content::DirectorySource dir(shipped_dir());
  for (std::string f : {"city.json", "buses.json", "stops.json"}) m.files[f] = dir.read(f).value();
  for (int i = 0; i < content::kLevelCount; ++i) {
    const auto f = content::level_file(i);
    m.files[f] = dir.read(f).value();
  }
  return m;
}

// Parses one file, lets the callback change the tree and writes it back. The outcome is always
// well-formed JSON, so a case that needs broken syntax must assign the text itself. at() throws
// for a file name that is not in the source, which catches a mistyped name in a case.
void edit(content::MemorySource& m, const std::string& file, const std::function<void(json&)>& f) {
  json j = json::parse(m.files.at(file));
  f(j);
  m.files[file] = j.dump(1);
}

// One error to a line, so a whole report can be searched for a substring or printed when a test
// fails.
std::string all_errors(const content::Errors& errors) {
  std::string out;
  for (const auto& e : errors) out += e.text() + "\n";
  return out;
}

TEST(ShippedContent, LoadsWithoutErrors) {
  const auto r = content::load_content_dir(shipped_dir());
  EXPECT_TRUE(r.ok()) << all_errors(r.errors);
  // Stops the test on a mismatch, and the report streamed above it shows why the levels did not
  // load.
  ASSERT_EQ(r.content.levels.size(), 15u);
  EXPECT_EQ(r.content.buses.size(), 6u);
  EXPECT_GE(r.content.city.fuel_stations.size(), 2u);
}

TEST(ShippedContent, EveryBusIsItsOwnKind) {
  const auto r = content::load_content_dir(shipped_dir());
  ASSERT_TRUE(r.ok()) << all_errors(r.errors);
  // A set drops repeats, so its size matches the list of known kinds only when each of them is
  // used by some bus.
  std::set<std::string> kinds;
  for (const auto& b : r.content.buses) kinds.insert(b.look.kind);
  EXPECT_EQ(kinds.size(), std::size(content::kBusKinds));
}

TEST(BusLivery, OlderBusesWithoutItLoadWithItsDefaults) {
  // A bus written before liveries and kinds: its style and colours decide.
  auto files = shipped_files();
  edit(files, "buses.json", [](json& j) {
    // Two buses with different styles are stripped, so the test can tell a kind taken from the
    // style from one that is simply a constant default.
    for (int i : {0, 3}) {
      json& look = j["buses"][i]["look"];
      for (const char* f : {"kind", "roof", "skirt", "accent", "stripes"}) look.erase(f);
      look["style"] = i == 0 ? "city" : "coach";
    }
  });
  const auto r = content::load_content(files);
  ASSERT_TRUE(r.ok()) << all_errors(r.errors);
  const content::BusLook& city = r.content.buses[0].look;
  EXPECT_EQ(city.kind, "city");
  EXPECT_EQ(r.content.buses[3].look.kind, "coach");
  // The remaining defaults are checked against the bus's own colours, not fixed numbers, so
  // repainting the shipped bus leaves the test valid. The roof takes the body colour, the accent
  // takes the stripe colour, and the skirt is the body at half brightness.
  EXPECT_EQ(city.roof, city.body);
  EXPECT_EQ(city.accent, city.stripe);
  EXPECT_EQ(city.skirt, city.body * 0.5f);
  EXPECT_EQ(city.stripes, "band");
}

TEST(ShippedContent, LevelsGetHarder) {
  const auto r = content::load_content_dir(shipped_dir());
  ASSERT_TRUE(r.ok()) << all_errors(r.errors);
  const auto& levels = r.content.levels;
  // Each level is compared with the one before it. The fare must strictly rise, while the number
  // of stops may stay the same; passengers are compared only between the first and last level, so
  // a dip in the middle is allowed.
  for (std::size_t i = 1; i < levels.size(); ++i) {
    SCOPED_TRACE(levels[i].file);
    EXPECT_GT(levels[i].fair, levels[i - 1].fair);
    EXPECT_GE(levels[i].stops.size(), levels[i - 1].stops.size());
  }
  EXPECT_GT(levels.back().passengers.size(), levels.front().passengers.size());
}

// One way to spoil the content and the message it must produce. The callback gets the complete set
// of files, so it can remove or replace one as well as edit it.
struct BadCase {
  const char* what;
  std::function<void(content::MemorySource&)> breakit;
  const char* expected;  // a line of the report
};

// googletest finds this by its name and prints the case's title with it, instead of the bytes of
// the struct.
void PrintTo(const BadCase& c, std::ostream* os) {
  *os << c.what;
}

class BadContent : public testing::TestWithParam<BadCase> {};

// The expected line only has to appear somewhere in the report. One change may upset several
// checks, and the other errors it causes do not fail the case.
TEST_P(BadContent, IsRefusedWithFilePathAndReason) {
  auto files = shipped_files();
  GetParam().breakit(files);
  const auto r = content::load_content(files);
  EXPECT_FALSE(r.ok());
  EXPECT_THAT(all_errors(r.errors), HasSubstr(GetParam().expected));
}

const BadCase kBadCases[] = {
    {"malformed file", [](auto& m) { m.files["buses.json"] = "{\n  \"buses\": [\n    {,\n"; },
     "buses.json: malformed JSON at line 3, column 6"},
    {"missing file", [](auto& m) { m.files.erase("levels/level15.json"); },
     "levels/level15.json: file not found"},
    {"missing field",
     [](auto& m) { edit(m, "buses.json", [](json& j) { j["buses"][2].erase("seats"); }); },
     "buses.json: /buses/2: missing field \"seats\""},
    {"misspelt field",
     [](auto& m) {
       // The value is copied before the old key is erased, so only the key is wrong. The loader
       // must name the unknown key, not just notice that seats is gone.
       edit(m, "buses.json", [](json& j) {
         j["buses"][2]["seets"] = j["buses"][2]["seats"];
         j["buses"][2].erase("seats");
       });
     },
     "buses.json: /buses/2/seets: unknown field \"seets\""},
    {"mistyped field",
     [](auto& m) { edit(m, "buses.json", [](json& j) { j["buses"][1]["seats"] = "ten"; }); },
     "buses.json: /buses/1/seats: expected a whole number, found a string"},
    {"value out of range",
     [](auto& m) { edit(m, "levels/level03.json", [](json& j) { j["time"]["seconds"] = 75; }); },
     "levels/level03.json: /time/seconds: must be between 0 and 59, found 75"},
    {"rain heavier than a downpour",
     [](auto& m) { edit(m, "levels/level06.json", [](json& j) { j["rain"] = 1.5; }); },
     "levels/level06.json: /rain: must be between 0 and 1, found 1.5"},
    {"rain below dry",
     [](auto& m) { edit(m, "levels/level04.json", [](json& j) { j["rain"] = -0.2; }); },
     "levels/level04.json: /rain: must be between 0 and 1, found -0.2"},
    {"rain in words",
     [](auto& m) { edit(m, "levels/level13.json", [](json& j) { j["rain"] = "heavy"; }); },
     "levels/level13.json: /rain: expected a number, found a string"},
    {"unknown template",
     [](auto& m) {
       // The error points at the level that uses the name, since the templates themselves are
       // unchanged.
       edit(m, "levels/level07.json", [](json& j) { j["stops"][1]["template"] = "StopZ"; });
     },
     "levels/level07.json: /stops/1/template: unknown stop template \"StopZ\""},
    {"stop without one of its bays",
     [](auto& m) {
       edit(m, "stops.json", [](json& j) { j["stops"][0]["bays"].erase("BusPos4"); });
     },
     "stops.json: /stops/0/bays: missing bay \"BusPos4\""},
    {"stop without its camera",
     [](auto& m) { edit(m, "stops.json", [](json& j) { j["stops"][3].erase("CameraPosition"); }); },
     "stops.json: /stops/3: missing field \"CameraPosition\""},
    {"a stop template missing",
     [](auto& m) { edit(m, "stops.json", [](json& j) { j["stops"].erase(4); }); },
     "stops.json: /stops: missing stop template \"NewStopF\""},
    {"too few standing spots",
     [](auto& m) {
       // Erasing index 0 twice removes the first two spots, because the rest move down after the
       // first erase. Five spots become three, the number the message reports.
       edit(m, "levels/level07.json", [](json& j) {
         auto& spots = j["stops"][2]["placeholder"]["spots"];
         spots.erase(0);
         spots.erase(0);
       });
     },
     "levels/level07.json: /stops/2/placeholder/spots: expected 5 spots, found 3"},
    {"too few seats for a route",
     [](auto& m) { edit(m, "buses.json", [](json& j) { j["buses"][0]["seats"] = 4; }); },
     "buses.json: /buses/0/seats: 4 seats are too few for levels/level06.json, where 5 "
     "passengers board"},
    {"seats equal to the boarders",
     [](auto& m) { edit(m, "buses.json", [](json& j) { j["buses"][0]["seats"] = 9; }); },
     "buses.json: /buses/0/seats: 9 seats are too few for levels/level15.json, where 9 "
     "passengers board"},
    {"passenger stop against the fixed assignment",
     [](auto& m) {
       // Passenger 3 of level index 5 is one whose stops the fixed table decides (see the table
       // test below), so a different stop in the level file is a contradiction, not a choice.
       edit(m, "levels/level06.json",
            [](json& j) { j["passengers"][3]["pickStop"] = "StopA(Clone)"; });
     },
     "levels/level06.json: /passengers/3/pickStop: passenger 3 of this level boards at "
     "\"NewStopD(Clone)\", found \"StopA(Clone)\""},
    {"scene-set passenger without stops",
     [](auto& m) {
       // A missing key has no path of its own, so the error is placed at the passenger that should
       // hold it.
       edit(m, "levels/level12.json", [](json& j) { j["passengers"][6].erase("dropStop"); });
     },
     "levels/level12.json: /passengers/6: missing field \"dropStop\""},
    {"route serving a drop stop before the boarding stop",
     [](auto& m) {
       // Swapping the two templates makes the route reach the drop stop first. last_stop is
       // changed along with them, so the case is about the order of boarding and leaving and not
       // about the name of the final stop.
       edit(m, "levels/level07.json", [](json& j) {
         std::swap(j["stops"][1]["template"], j["stops"][2]["template"]);
         j["last_stop"] = "NewStopD(Clone)";
       });
     },
     "levels/level07.json: /passengers/3: boards at \"NewStopD(Clone)\", which the route serves "
     "after its drop stop \"StopB(Clone)\""},
    {"stop served twice",
     [](auto& m) {
       // The clash is reported at the later of the two stops, the one that repeats a template
       // already on the route.
       edit(m, "levels/level08.json", [](json& j) { j["stops"][1]["template"] = "StopA"; });
     },
     "levels/level08.json: /stops/1/template: the route already stops at \"StopA\""},
    {"last stop not the final stop",
     [](auto& m) {
       // StopA is a stop of the game but not the end of this route, so knowing the name is not
       // enough to pass.
       edit(m, "levels/level02.json", [](json& j) { j["last_stop"] = "StopA(Clone)"; });
     },
     "levels/level02.json: /last_stop: must name the route's final stop \"StopB(Clone)\""},
    {"tutorial with three stops",
     [](auto& m) {
       // Appending a copy of the first stop keeps the entry itself well formed, and the count
       // alone goes from 2 to 3. The same copy also repeats a template, which the substring match
       // tolerates.
       edit(m, "levels/level01.json", [](json& j) { j["stops"].push_back(j["stops"][0]); });
     },
     "levels/level01.json: /stops: the tutorial level needs exactly 2 stops, found 3"},
    {"stop off its lane",
     [](auto& m) {
       // A reference into the tree, so the changes below reach the file that edit writes back.
       edit(m, "levels/level04.json", [](json& j) {
         auto& p = j["stops"][0]["placeholder"];
         // The right of a heading is (cos, -sin) in x and z, so a step to the left takes cos from
         // x and adds sin to z. At yaw 0 x drops by 3; at yaw 90 x stays and z rises by 3.
         const double yaw = p["yaw"].get<double>() * 3.14159265 / 180.0;
         // Three metres to the left, into the inner lane.
         p["position"][0] = p["position"][0].get<double>() - 3.0 * std::cos(yaw);
         p["position"][2] = p["position"][2].get<double>() + 3.0 * std::sin(yaw);
       });
     },
     "levels/level04.json: /stops/0/placeholder: must stand in the kerb-side lane"},
    {"passenger waiting in a block",
     [](auto& m) {
       // Moving 9 m on both axes takes the passenger off the sidewalk whichever way the street
       // runs; a shift along one axis could simply slide them further along it.
       edit(m, "levels/level05.json", [](json& j) {
         auto& w = j["passengers"][1]["waiting"]["position"];
         w[0] = w[0].get<double>() + 9.0;
         w[2] = w[2].get<double>() + 9.0;
       });
     },
     "levels/level05.json: /passengers/1/waiting: a passenger must wait on a sidewalk or a plaza"},
    {"road to an unknown node",
     [](auto& m) { edit(m, "city.json", [](json& j) { j["roads"]["edges"][0][1] = "Z9"; }); },
     "city.json: /roads/edges/0: unknown node \"Z9\""},
    {"wall of no length",
     [](auto& m) {
       // Both ends at the same point give a length of 0, below the minimum of 0.5 m.
       edit(m, "city.json", [](json& j) { j["walls"][0]["to"] = j["walls"][0]["from"]; });
     },
     "city.json: /walls/0: a wall must be at least 0.5 m long"},
    {"one fuel station",
     [](auto& m) { edit(m, "city.json", [](json& j) { j["fuel_stations"].erase(1); }); },
     "city.json: /fuel_stations: expected at least 2 entries, found 1"},
    {"walker of an unknown kind",
     [](auto& m) { edit(m, "city.json", [](json& j) { j["walkers"][0]["tag"] = "Pedestrian"; }); },
     "city.json: /walkers/0/tag: must be \"Pedestrain\" or \"FemalePedestrain\""},
    {"too many walkers in the city",
     [](auto& m) {
       // Copies of a walker that is already accepted fill the list, so the total is what breaks
       // the rule: 161 is the first count over the limit of 160.
       edit(m, "city.json", [](json& j) {
         while (j["walkers"].size() < 161) j["walkers"].push_back(j["walkers"][0]);
       });
     },
     "city.json: /walkers: 161 walkers, at most 160 walk in one scene"},
    {"too many walkers with the city's",
     [](auto& m) {
       // The level's own list stays under the limit. Only the sum, 151 here and 10 in the city,
       // reaches 161, so this needs the check that looks at both files. Changing the number of
       // walkers in the shipped city changes this message too.
       edit(m, "levels/level15.json", [](json& j) {
         while (j["walkers"].size() < 151) j["walkers"].push_back(j["walkers"][0]);
       });
     },
     "levels/level15.json: /walkers: 151 walkers here and 10 in the city make 161, at most 160 "
     "walk in one scene"},
    {"starter bus with a price",
     [](auto& m) { edit(m, "buses.json", [](json& j) { j["buses"][0]["price"] = 100; }); },
     "buses.json: /buses/0/price: the starter bus must be free"},
    {"prices falling",
     [](auto& m) { edit(m, "buses.json", [](json& j) { j["buses"][3]["price"] = 10; }); },
     "buses.json: /buses/3/price: prices must rise from bus to bus"},
    {"bus out of order",
     [](auto& m) { edit(m, "buses.json", [](json& j) { j["buses"][4]["name"] = "KivBus7"; }); },
     "buses.json: /buses/4/name: expected \"KivBus5\", found \"KivBus7\""},
    {"bus of an unknown kind",
     [](auto& m) {
       // The value is a string, so the type is right and the check of allowed words is what has to
       // refuse it. The message lists those words, so a new kind of bus changes the expected text.
       edit(m, "buses.json", [](json& j) { j["buses"][1]["look"]["kind"] = "tram"; });
     },
     "buses.json: /buses/1/look/kind: must be \"midi\", \"city\", \"long\", "
     "\"double_decker\", \"coach\" or \"electric\", found \"tram\""},
    {"livery of unknown stripes",
     [](auto& m) {
       edit(m, "buses.json", [](json& j) { j["buses"][0]["look"]["stripes"] = "zigzag"; });
     },
     "buses.json: /buses/0/look/stripes: must be \"band\", \"double\", \"sweep\" or "
     "\"none\", found \"zigzag\""},
    {"building on the road",
     [](auto& m) {
       // Only the low x edge moves, which stretches the building instead of shifting it, until its
       // area covers part of a road.
       edit(m, "city.json",
            [](json& j) { j["blocks"][0]["buildings"][0]["area"]["min"][0] = -160.0; });
     },
     "city.json: /blocks/0/buildings/0/area: the building reaches onto the road"},
};

// googletest allows only letters, digits and underscores in these names, so every other character
// of the title becomes an underscore: "stop off its lane" runs as stop_off_its_lane. Titles must
// stay distinct after that change, since names in a suite have to be unique.
INSTANTIATE_TEST_SUITE_P(Cases, BadContent, testing::ValuesIn(kBadCases),
                         [](const testing::TestParamInfo<BadCase>& info) {
                           std::string n;
                           // The cast is needed because isalnum is undefined for negative values,
                           // which a plain char can hold.
                           for (const char* p = info.param.what; *p; ++p)
                             n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return n;
                         });

// Level and passenger both count from 0. A null pick means that the table must give no answer at
// all, and drop is then not looked at.
struct TableCase {
  int level, passenger;
  const char* pick;  // nullptr: left to the level file
  const char* drop;
};

// The rows sit on both sides of places where the answer changes, such as passengers 2 and 3 of
// level index 5. The last three expect no assignment: a passenger the table leaves open, and level
// indices just past the end and below zero.
TEST(LevelTable, AssignsTheFixedStops) {
  const TableCase cases[] = {
      {0, 0, "StopA(Clone)", "StopB(Clone)"},
      {4, 9, "StopA(Clone)", "StopB(Clone)"},
      {5, 2, "StopA(Clone)", "StopB(Clone)"},
      {5, 3, "NewStopD(Clone)", "StopB(Clone)"},
      {6, 1, "StopA(Clone)", "StopB(Clone)"},
      {6, 2, "NewStopD(Clone)", "StopB(Clone)"},
      {9, 3, "NewStopD(Clone)", "StopB(Clone)"},
      {10, 1, "NewStopD(Clone)", "StopB(Clone)"},
      {12, 2, "NewStopD(Clone)", "NewStopE(Clone)"},
      {14, 5, "NewStopF(Clone)", "StopB(Clone)"},
      {12, 6, nullptr, nullptr},
      {15, 0, nullptr, nullptr},
      {-1, 0, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "level " << c.level << " passenger " << c.passenger);
    const auto a = content::assigned_stops(c.level, c.passenger);
    // Must come before the comparisons, which would otherwise read an empty optional and build a
    // string from a null pointer.
    if (!c.pick) {
      EXPECT_FALSE(a.has_value());
      continue;
    }
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a->pickStop, c.pick);
    EXPECT_EQ(a->dropStop, c.drop);
  }
}

// A 100 m square of four roads.
content::Roads square() {
  // The four roads become eight lanes, which form two separate rings, one each way round. No lane
  // of one ring leads into the other except by turning back on the same road.
  content::Roads r;
  r.nodes = {{"a", {0, 0}}, {"b", {100, 0}}, {"c", {100, 100}}, {"d", {0, 100}}};
  r.edges = {{"a", "b"}, {"b", "c"}, {"c", "d"}, {"d", "a"}};
  return r;
}

TEST(RoadGraph, LocatesTheLaneByHeading) {
  // Headings follow yaw_of, so 90 is along +x and -90 along -x. The same road is asked about from
  // both sides, and the node a lane starts from tells which of its two lanes was found.
  content::RoadGraph g(square());
  // On the road a-b (along +x) the kerb lane heading +x lies 6 m to its right (-z).
  auto east = g.locate({50, -6}, 90.0f);
  ASSERT_TRUE(east);
  const auto& lane = g.lanes()[east->lane];
  EXPECT_EQ(g.node_ids()[lane.from], "a");
  EXPECT_NEAR(east->along, 50.0f, 1e-3);
  EXPECT_NEAR(east->lateral, 6.0f, 1e-3);
  // The opposite heading has its kerb on the other side, at z = 6, so the lane must now start from
  // b.
  auto west = g.locate({50, 6}, -90.0f);
  ASSERT_TRUE(west);
  EXPECT_EQ(g.node_ids()[g.lanes()[west->lane].from], "b");
  EXPECT_FALSE(g.locate({50, 30}, 90.0f));  // off the road
}

TEST(RoadGraph, RoutesWithoutTurningRound) {
  content::RoadGraph g(square());
  // Dereferenced without a check, as the test above covers this same lookup. The start is 50 m
  // along the lane from a to b.
  auto here = *g.locate({50, -6}, 90.0f);
  // Ahead on the same lane: straight there.
  auto ahead = here;
  ahead.along = 80;
  // The turn penalty is 0 in these calls, so the length is plain distance: 80 - 50 = 30.
  auto r = g.route(here, ahead, 0.0f);
  ASSERT_TRUE(r);
  EXPECT_NEAR(r->length, 30.0f, 1e-3);
  // Behind on the same lane: once round the square.
  auto behind = here;
  behind.along = 20;
  // 50 m to finish the lane, three sides of 100 m, then 20 m of the first lane again make 370.
  // That lane appears at both ends of the list, which gives five lanes on a square of four.
  r = g.route(here, behind, 0.0f);
  ASSERT_TRUE(r);
  EXPECT_NEAR(r->length, 370.0f, 1e-3);
  EXPECT_EQ(r->lanes.size(), 5u);
  // The other way round a ring of roads needs a U-turn, which is never planned.
  auto back = *g.locate({50, 6}, -90.0f);
  // The goal lies on the reverse of the start lane, which belongs to the other ring, so the search
  // runs dry and returns nullopt.
  EXPECT_FALSE(g.route(here, back, 0.0f));
}

TEST(RoadGraph, ConnectivityNeedsEveryNode) {
  auto r = square();
  EXPECT_TRUE(content::RoadGraph(r).strongly_connected());
  // The new node has no road, so no lane reaches it, while the rest of the square is still
  // connected.
  r.nodes.push_back({"e", {300, 300}});
  EXPECT_FALSE(content::RoadGraph(r).strongly_connected());
}

}  // namespace

namespace {

// The shipped content copied to a scratch directory of the test's own.
std::filesystem::path scratch_content(const char* name) {
  namespace fs = std::filesystem;
  // The process id keeps test runs at the same time apart, and the name keeps the cases of one run
  // apart.
  const fs::path dir = fs::temp_directory_path() /
                       ("kerbside-content-" + std::string(name) + "-" + std::to_string(::getpid()));
  // Clears what an earlier run with the same id may have left, since copying onto existing files
  // would fail.
  fs::remove_all(dir);
  fs::copy(shipped_dir(), dir, fs::copy_options::recursive);
  return dir;
}

// Whether the text is valid UTF-8 without control characters.
bool clean_text(const std::string& s) {
  // printable changes only what needs escaping, so text that comes back unchanged had nothing to
  // escape.
  return content::printable(s) == s;
}

}  // namespace

// A content file that is not a small regular file used to hang the loader (a
// FIFO), eat memory without end (/dev/zero) or pass for malformed JSON (a
// directory). Each is now refused before it is read, and named for what it is.
TEST(ContentFiles, OnlySmallRegularFilesAreRead) {
  namespace fs = std::filesystem;
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> put;
    const char* says;
  } cases[] = {
      {"fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
       "is a FIFO, not a regular file"},
      {"dev_zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
       "is a device, not a regular file"},
      {"directory", [](const fs::path& p) { fs::create_directory(p); },
       "is a directory, not a file"},
      {"too_large",
       [](const fs::path& p) {
         { std::ofstream(p) << "{}"; }
         // Growing the file sets its size without writing the contents. 4 << 20 is 4194304, so one
         // byte more gives the 4194305 in the message.
         fs::resize_file(p, content::kMaxContentFileBytes + 1);
       },
       "is 4194305 bytes, more than the 4 MB a content file may be"},
      {"missing", [](const fs::path&) {}, "file not found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path dir = scratch_content(c.what);
    // The real file has to go first, because mkfifo and create_symlink fail on a path that already
    // exists.
    fs::remove(dir / "city.json");
    c.put(dir / "city.json");
    const auto r = content::load_content_dir(dir);
    // Exactly one error is allowed: an unreadable city must not set off further complaints from
    // the checks that compare other files with it. It also guards the access to errors[0] below.
    ASSERT_EQ(r.errors.size(), 1u) << all_errors(r.errors);
    EXPECT_EQ(r.errors[0].text(), std::string("city.json: ") + c.says);
    // For the device case this deletes the link itself; remove_all does not follow symbolic links.
    fs::remove_all(dir);
  }
  // Right at the limit is still read (and here refused only for its JSON).
  const fs::path dir = scratch_content("at_limit");
  {
    std::ofstream out(dir / "city.json", std::ios::trunc);
    // Spaces in front of a JSON value are legal, so the padding brings the file to exactly the
    // limit, two bytes of it being the braces, and still leaves an empty object to parse.
    out << std::string(content::kMaxContentFileBytes - 2, ' ') << "{}";
  }
  const auto r = content::load_content_dir(dir);
  ASSERT_FALSE(r.ok());
  // The two checks belong together: no complaint about size, and a complaint about fields, which
  // can only come from a file that was read and parsed.
  EXPECT_THAT(all_errors(r.errors), testing::Not(HasSubstr("content file may be")));
  EXPECT_THAT(all_errors(r.errors), HasSubstr("city.json: missing field"));
  fs::remove_all(dir);
}

// Broken UTF-8 and control characters from a content file used to be echoed
// raw in the error, onto the player's terminal.
TEST(ContentErrors, QuoteBrokenBytesEscaped) {
  // The broken bytes arrive by different routes: raw inside a string, as a JSON escape that the
  // parser turns into a real control character in a key, and as a three-byte character cut off by
  // the end of the file.
  struct Case {
    const char* what;
    std::string file, text;
    const char* escaped;
  } cases[] = {
      {"invalid UTF-8 in a string", "city.json", "{\"name\": \"Bad\xff\xfe bus\"}",
       R"('"Bad\xff')"},
      {"an escape sequence in a key", content::level_file(2),
       "{\"\\u001b[2Jtitle\": 1, \"title\": \"x\"}", "\\x1b[2Jtitle"},
      {"a truncated sequence at the end", "buses.json", "{\"buses\": \"\xe2\x82", "\\xe2\\x82"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto files = shipped_files();
    // Replaces the whole text directly, since edit would have to parse it first.
    files.files[c.file] = c.text;
    const auto errors = content::load_content(files).errors;
    EXPECT_THAT(all_errors(errors), HasSubstr(c.escaped));
    // Looks at every message, not only the one that matched, so that no other error can carry the
    // raw bytes through.
    for (const auto& e : errors) EXPECT_TRUE(clean_text(e.text())) << e.text();
  }
  // Valid text passes as it is; each kind of invalid byte is escaped.
  EXPECT_EQ(content::printable("Gr\xc3\xb6\xc3\x9f"
                               "e \xe2\x9c\x93 \xf0\x9f\x9a\x8c"),
            "Gr\xc3\xb6\xc3\x9f"
            "e \xe2\x9c\x93 \xf0\x9f\x9a\x8c");
  // These two bytes would spell U+0000, which has a shorter form of one byte, so the pair is
  // invalid although each byte looks like part of a sequence.
  EXPECT_EQ(content::printable("\xc0\x80"), "\\xc0\\x80");                    // overlong
  // By its bit pattern this is U+D800, which UTF-8 does not allow as a character.
  EXPECT_EQ(content::printable("\xed\xa0\x80"), "\\xed\\xa0\\x80");           // a surrogate
  // The pattern stands for U+110000, one past the last code point. Only the second byte gives it
  // away, as F4 itself may start a valid sequence.
  EXPECT_EQ(content::printable("\xf4\x90\x80\x80"), "\\xf4\\x90\\x80\\x80");  // past U+10FFFF
  // Tab and DEL are valid UTF-8 but still control characters. The escape always has two hex
  // digits, so the tab becomes \x09.
  EXPECT_EQ(content::printable("a\tb\x7f"), "a\\x09b\\x7f");
}
