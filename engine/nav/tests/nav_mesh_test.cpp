/*
 * Exercises mesh baking, path planning, agent movement and the on-disk tile cache on one small
 * yard. The agent tests share a fixture that loads the yard into a runtime; a walker asks for its
 * goal from its own update, and the test steps the runtime at 60 frames a second until the walker
 * reports arrival or the time limit runs out. The cache tests build a fresh runtime for each plan,
 * so the directory on disk is all that links one run to the next. The damage test relies on that
 * order: bake, spoil the files, plan again, then plan once more to see the cache mended.
 */
#include <DetourNavMesh.h>

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "engine/core/game_object.hpp"
#include "engine/core/runtime.hpp"
#include "engine/nav/nav_mesh.hpp"
#include "engine/nav/nav_mesh_agent.hpp"
#include "engine/nav/nav_tile.hpp"

namespace {

using engine::GameObject;
using engine::NavMeshAgent;
using engine::NavMeshWorld;
using engine::Scene;

// Walks like a boarding passenger: asks for its goal every frame and counts
// itself arrived by the pending / remaining-distance / velocity tests.
class Walker : public engine::Component {
 public:
  NavMeshAgent* agent = nullptr;
  glm::vec3 goal{0.0f};
  bool walking = false;
  bool arrived = false;
  float max_remaining = 0.0f;
  void Update() override {
    if (!walking) return;
    agent->set_destination(goal);
    // While a plan is pending the distance is not read, so neither max_remaining nor the arrival
    // test sees a figure from before the new plan.
    if (agent->path_pending()) return;
    max_remaining = std::max(max_remaining, agent->remaining_distance());
    // Both tests must pass in the same frame: within the stopping distance, and either without a
    // path or standing still. A walker that halts too far from its goal therefore never arrives.
    if (agent->remaining_distance() > agent->stopping_distance) return;
    if (agent->has_path() && glm::dot(agent->velocity(), agent->velocity()) != 0.0f) return;
    walking = false;
    arrived = true;
  }
};

// The process id keeps test runs that overlap apart, and anything left under the same name is
// removed first. Only the path is returned; the directory itself is not created here. Calling it
// again with the same name wipes what the first call's user stored.
std::string temp_dir(const char* name) {
  const auto dir = std::filesystem::temp_directory_path() /
                   (std::string("kerbside-nav-") + name + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  return dir.string();
}

// A 60 m square of pavement with a 30 m wall across the middle, and a small
// island beyond a 3 m gap.
void build_yard(NavMeshWorld& nav) {
  // Boxes are given as centre and half extents. Centre y -0.25 with half height 0.25 puts the
  // walking surface at y = 0, and the wall covers x -15..15, z -1..1. The island spans z 33..48,
  // which leaves the gap from z = 30 to 33.
  nav.add_walkable_box({0, -0.25f, 0}, {30, 0.25f, 30});
  nav.add_obstacle_box({0, 1.5f, 0}, {15, 1.5f, 1});
  nav.add_walkable_box({0, -0.25f, 40.5f}, {5, 0.25f, 7.5f});
}

class NavTest : public ::testing::Test {
 protected:
  NavTest() {
    runtime.register_scene("Yard", [](Scene&) {});
    scene = &runtime.load_scene_now("Yard");
    nav = &scene->service<NavMeshWorld>();
    nav->set_cache_directory("");
    build_yard(*nav);
  }
  // Builds a passenger that stands idle: walking stays false until the test sets a goal and turns
  // it on. The guard is held until return, so the agent's settings and the walker's agent pointer
  // are in place before it is released.
  Walker& walker(glm::vec3 at) {
    auto guard = scene->building();
    GameObject& o = scene->create("Passenger");
    o.set_position(at);
    auto& agent = o.add_component<NavMeshAgent>();
    agent.speed = 2.0f;
    agent.stopping_distance = 0.3f;
    auto& w = o.add_component<Walker>();
    w.agent = &agent;
    return w;
  }
  // The limit is in simulated seconds, so 20 means at most 1200 steps. Running out of time is not
  // a failure here; callers check w.arrived themselves, and one test expects it to stay false.
  int run_until_arrived(Walker& w, double limit_s) {
    int frames = 0;
    while (!w.arrived && frames < limit_s * 60) {
      runtime.step(1.0 / 60.0);
      ++frames;
    }
    return frames;
  }
  engine::Runtime runtime;
  Scene* scene = nullptr;
  NavMeshWorld* nav = nullptr;
};

TEST_F(NavTest, NothingIsBakedUntilAnAgentNeedsTheMesh) {
  Walker& w = walker({0, 0, -10});
  // The walker exists but is not walking, so ten frames pass without a request for a path.
  for (int i = 0; i < 10; ++i) runtime.step(1.0 / 60.0);
  EXPECT_EQ(nav->tile_count(), 0);
  w.goal = {0, 0, 10};
  w.walking = true;
  runtime.step(1.0 / 60.0);
  EXPECT_TRUE(w.agent->path_pending());  // asked this frame, planned at the next fixed step
  runtime.step(1.0 / 60.0);
  EXPECT_FALSE(w.agent->path_pending());
  EXPECT_GT(nav->tile_count(), 0);
}

TEST_F(NavTest, AgentWalksRoundTheWallAndArrivesByThePassengerTests) {
  Walker& w = walker({0, 0, -10});
  w.goal = {0, 0, 10};
  w.walking = true;
  GameObject& o = w.game_object();
  bool crossed_wall = false;
  int frames = 0;
  while (!w.arrived && frames < 60 * 60) {
    runtime.step(1.0 / 60.0);
    ++frames;
    const glm::vec3 p = o.position();
    // The wall's own footprint. Checking every frame catches a path that cuts through, which the
    // final position alone would not show.
    if (std::abs(p.x) < 15.0f && std::abs(p.z) < 1.0f) crossed_wall = true;
    if (w.walking && frames > 5 && !w.agent->path_pending()) {
      EXPECT_LE(glm::length(w.agent->velocity()), w.agent->speed + 1e-3f);
    }
  }
  ASSERT_TRUE(w.arrived);
  EXPECT_FALSE(crossed_wall);
  // Each leg from the start or goal to a wall corner is sqrt(15² + 9²), about 17.5 m, and passing
  // the wall's end adds 2 m. That makes some 37 m, well clear of the 30 m bound.
  EXPECT_GT(w.max_remaining, 30.0f);  // round the wall, not the 20 m straight line
  // The stopping distance plus 5 cm of slack.
  EXPECT_LT(glm::length(o.position() - w.goal), 0.3f + 0.05f);
  EXPECT_EQ(w.agent->velocity(), glm::vec3(0.0f));
  // Walking 2 m/s, the ~36 m detour takes about 18 s.
  EXPECT_GT(frames, 15 * 60);
}

TEST_F(NavTest, AGoalOffTheMeshResolvesToTheNearestPointOnIt) {
  // 5 m up and beyond the yard's north edge, on the island's side of the gap.
  Walker& w = walker({20, 0, 20});
  // The goal lies 15 m past the pavement's edge at z = 30, so the walker should end close to (20,
  // 0, 30).
  w.goal = {20, 5, 45};
  w.walking = true;
  run_until_arrived(w, 60);
  ASSERT_TRUE(w.arrived);
  // The path counts as complete because it reaches the resolved point, although the goal as given
  // was never on the mesh.
  EXPECT_TRUE(w.agent->path_complete());
  const glm::vec3 p = w.game_object().position();
  EXPECT_NEAR(p.x, 20.0f, 0.5f);
  EXPECT_GT(p.z, 29.0f);  // at the edge of the pavement
  EXPECT_LT(p.z, 30.0f);
  EXPECT_NEAR(p.y, 0.0f, 0.3f);
}

TEST_F(NavTest, AnUnreachableGoalLeavesTheWalkerWalkingAtTheNearestReachablePoint) {
  Walker& w = walker({0, 0, 20});
  w.goal = {0, 0, 42};  // on the island
  w.walking = true;
  run_until_arrived(w, 20);
  // The walker stands still at the edge, so the velocity test passes; it is the remaining
  // distance, far above the 0.3 m stopping distance, that keeps it from arriving.
  EXPECT_FALSE(w.arrived);
  EXPECT_FALSE(w.agent->path_complete());
  EXPECT_GT(w.agent->remaining_distance(), 3.0f);  // the gap still counts
  EXPECT_GT(w.game_object().position().z, 29.0f);
  EXPECT_EQ(w.agent->velocity(), glm::vec3(0.0f));
}

TEST_F(NavTest, ADisabledAgentTakesNoDestinationAndStaysPut) {
  Walker& w = walker({5, 0, -20});
  w.agent->set_enabled(false);
  // The walker's own update stays idle throughout, so these direct calls are the only requests the
  // agent gets.
  EXPECT_FALSE(w.agent->set_destination({5, 0, -10}));
  for (int i = 0; i < 60; ++i) runtime.step(1.0 / 60.0);
  EXPECT_EQ(w.game_object().position(), glm::vec3(5, 0, -20));
  w.agent->set_enabled(true);
  EXPECT_TRUE(w.agent->set_destination({5, 0, -10}));
  for (int i = 0; i < 120; ++i) runtime.step(1.0 / 60.0);
  // Two seconds at 2 m/s cover at most 4 m, from z = -20 to -16. The bound of -17 leaves a metre
  // for the wait until the path is planned.
  EXPECT_GT(w.game_object().position().z, -17.0f);
}

// Halted at its goal, an agent reports no more than its stopping distance
// left, whatever the float error of the last step, so a strict
// "remaining > stopping" test lets the walker arrive.
TEST_F(NavTest, AnAgentHaltedAtItsGoalReportsAtMostItsStoppingDistance) {
  struct Row {
    glm::vec3 from;
    glm::vec3 to;
    float stopping;
  };
  // Only the first row has to go round the wall. The fifth is a walk of just under 1 m, so the
  // halt comes soon after the start.
  const Row rows[] = {
      {{0, 0, -10}, {0, 0, 10}, 0.3f},
      {{3.1f, 0, -7.3f}, {-4.7f, 0, -2.9f}, 0.1f},
      {{12.3f, 0, 5.5f}, {1.7f, 0, 21.9f}, 0.35f},
      {{-20, 0, 20}, {-13.37f, 0, 27.1f}, 1.0f},
      {{7, 0, 3}, {7.9f, 0, 3.4f}, 0.25f},
      {{-8.8f, 0, -14.2f}, {-8.1f, 0, -9.6f}, 0.7f},
  };
  for (const Row& row : rows) {
    for (float speed : {1.3f, 2.0f, 3.0f}) {
      SCOPED_TRACE(::testing::Message() << row.to.x << "," << row.to.z << " stop " << row.stopping
                                        << " speed " << speed);
      Walker& w = walker(row.from);
      w.agent->speed = speed;
      w.agent->stopping_distance = row.stopping;
      w.goal = row.to;
      w.walking = true;
      run_until_arrived(w, 60);
      EXPECT_TRUE(w.arrived) << "remaining " << w.agent->remaining_distance();
      EXPECT_LE(w.agent->remaining_distance(), row.stopping);
      // Halted where it stops, not short of it.
      const glm::vec3 p = w.game_object().position();
      // Measured on the ground plane, so a height difference between agent and goal does not
      // count.
      EXPECT_NEAR(glm::distance(glm::vec2(p.x, p.z), glm::vec2(row.to.x, row.to.z)), row.stopping,
                  0.02f);
      // The checks above do not end the test, so a walker that timed out may still be walking. It
      // is stopped and its object deactivated before the next pass adds another passenger to the
      // same scene.
      w.walking = false;
      w.game_object().set_active(false);
    }
  }
}

TEST_F(NavTest, AHaltedAgentWalksOnWhenItsGoalMoves) {
  Walker& w = walker({5, 0, -20});
  w.goal = {5, 0, -15};
  w.walking = true;
  run_until_arrived(w, 20);
  ASSERT_TRUE(w.arrived);
  // Without this reset run_until_arrived would return at once, with the agent still at its old
  // goal.
  w.arrived = false;
  w.goal = {9, 0, -12};
  w.walking = true;
  // One step makes the request and the next plans it, so the distance read below belongs to the
  // new goal.
  runtime.step(1.0 / 60.0);
  runtime.step(1.0 / 60.0);
  // The agent halted near (5, -15.3), about 5.2 m from (9, -12), and two steps at 2 m/s take off
  // less than 0.07 m.
  EXPECT_GT(w.agent->remaining_distance(), 4.0f);
  run_until_arrived(w, 20);
  ASSERT_TRUE(w.arrived);
  const glm::vec3 p = w.game_object().position();
  EXPECT_NEAR(glm::distance(glm::vec2(p.x, p.z), glm::vec2(9, -12)), 0.3f, 0.02f);
}

TEST(NavCache, TilesComeBackFromTheCacheAndGiveTheSamePath) {
  const std::string dir = temp_dir("cache");
  auto plan = [&](engine::NavBakeStats& stats) {
    engine::Runtime rt;
    rt.register_scene("Yard", [](Scene&) {});
    Scene& s = rt.load_scene_now("Yard");
    auto& nav = s.service<NavMeshWorld>();
    nav.set_cache_directory(dir);
    build_yard(nav);
    auto path = nav.find_path({0, 0, -10}, {0, 0, 10});
    // Read after find_path, since the tiles are baked or loaded on its demand.
    stats = nav.stats();
    return path;
  };
  engine::NavBakeStats first, second;
  const auto a = plan(first);
  const auto b = plan(second);
  ASSERT_TRUE(a && b);
  EXPECT_GT(first.tiles_baked, 0);
  EXPECT_EQ(first.tiles_from_cache, 0);
  EXPECT_EQ(second.tiles_baked, 0);
  // Every tile the first run baked must come from disk in the second, with none left out and none
  // baked again.
  EXPECT_EQ(second.tiles_from_cache, first.tiles_baked);
  EXPECT_EQ(a->corners, b->corners);
  EXPECT_GT(a->length, 30.0f);

  std::filesystem::remove_all(dir);
}

// The yard's tiles as the cache holds them, after one bake.
struct CachedYard {
  std::string dir;
  engine::NavBakeStats stats;
  std::optional<engine::NavPath> path;
  std::vector<std::string> log;
};

// Plans the same walk in a runtime of its own and copies out path, counts and log before that
// runtime is destroyed. The log is taken after find_path, so it includes what loading the tiles
// reported.
CachedYard plan_yard(const std::string& dir) {
  CachedYard y;
  y.dir = dir;
  engine::Runtime rt;
  rt.log().set_echo(false);
  rt.register_scene("Yard", [](Scene&) {});
  Scene& s = rt.load_scene_now("Yard");
  auto& nav = s.service<NavMeshWorld>();
  nav.set_cache_directory(dir);
  build_yard(nav);
  y.path = nav.find_path({0, 0, -10}, {0, 0, 10});
  y.stats = nav.stats();
  y.log = rt.log().lines();
  return y;
}

// A file that cannot be opened reads as an empty vector, not as an error.
std::vector<unsigned char> slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Truncation replaces the old contents entirely, so an empty vector leaves a file of zero bytes.
// The stream closes on return, before the next plan reads the file.
void spill(const std::filesystem::path& p, const std::vector<unsigned char>& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The tile inside a cache file, edited and sealed with a fresh checksum: what
// the checksum cannot catch, the tile's own checks must.
std::vector<unsigned char> reseal(std::vector<unsigned char> file,
                                  const std::function<void(std::vector<unsigned char>&)>& edit) {
  // The file must hold at least kHeaderBytes. Only the bytes after that header are edited, and
  // encode then puts a new header in front.
  std::vector<unsigned char> tile(file.begin() + engine::nav_tile::kHeaderBytes, file.end());
  edit(tile);
  return engine::nav_tile::encode(tile.data(), tile.size());
}

// Copies the int in the machine's own byte order, as a byte buffer may not be aligned for a direct
// write. The offset counts from the start of the tile, and offset plus sizeof(int) must lie within
// it.
void set_header_int(std::vector<unsigned char>& tile, std::size_t offset, int value) {
  std::memcpy(tile.data() + offset, &value, sizeof(value));
}

// A damaged cache used to crash dtNavMesh::addTile at every start. Every kind
// of damage is now refused with one log line, the tile rebuilt and the cache
// mended, so the start after it reads every tile back again.
TEST(NavCache, ADamagedTileIsRebuiltWithOneLogLineAndTheCacheMended) {
  // Each case names the damage, makes it on its own copy of the file, and gives words the log line
  // must contain, so a refusal for the wrong reason fails too.
  struct Damage {
    const char* what;
    std::function<std::vector<unsigned char>(std::vector<unsigned char>)> apply;
    const char* says;
  } damages[] = {
      {"a flipped bit",
       [](auto f) {
         f[f.size() / 2] ^= 0x10;
         return f;
       },
       "checksum"},
      {"cut short", [](auto f) { return std::vector<unsigned char>(f.begin(), f.end() - 7); },
       "size"},
      {"empty", [](auto) { return std::vector<unsigned char>(); }, "shorter than its header"},
      {"a tile file of the first format",
       [](auto f) {
         f[4] = 1;
         return f;
       },
       "version"},
      {"an edited polygon count, checksum recomputed",
       [](auto f) {
         return reseal(f,
                       [](auto& t) { set_header_int(t, offsetof(dtMeshHeader, polyCount), 5000); });
       },
       "do not add up"},
      {"an edited vertex count, checksum recomputed",
       [](auto f) {
         return reseal(f, [](auto& t) { set_header_int(t, offsetof(dtMeshHeader, vertCount), 3); });
       },
       "do not add up"},
      {"an edited link count, checksum recomputed",
       [](auto f) {
         return reseal(f,
                       [](auto& t) { set_header_int(t, offsetof(dtMeshHeader, maxLinkCount), 0); });
       },
       "no room for links"},
      {"a polygon corner beyond the vertices, checksum recomputed",
       [](auto f) {
         return reseal(f, [](auto& t) {
           // Finds the first polygon by repeating the tile's layout: header, then vertices of
           // three floats (12 bytes) each, both rounded up to a multiple of 4, so 101 would become
           // 104.
           const std::size_t first = (sizeof(dtMeshHeader) + 3) / 4 * 4;
           int verts = 0;
           std::memcpy(&verts, t.data() + offsetof(dtMeshHeader, vertCount), sizeof(int));
           const std::size_t poly = first + (12 * std::size_t(verts) + 3) / 4 * 4;
           // Still fits the 16-bit corner index, yet lies far beyond the vertices of a tile this
           // small.
           const unsigned short far = 60000;
           std::memcpy(t.data() + poly + offsetof(dtPoly, verts), &far, sizeof(far));
         });
       },
       "corner beyond"},
  };
  const CachedYard first = plan_yard(temp_dir("damage"));
  ASSERT_TRUE(first.path);
  ASSERT_GT(first.stats.tiles_baked, 0);
  std::vector<std::filesystem::path> files;
  for (auto& f : std::filesystem::directory_iterator(first.dir)) files.push_back(f.path());
  ASSERT_EQ(int(files.size()), first.stats.tiles_baked);
  std::vector<std::vector<unsigned char>> sound;
  // Sound copies stay in memory in the same order as files, so each case starts from undamaged
  // bytes and not from the previous case's leftovers.
  for (const auto& f : files) sound.push_back(slurp(f));

  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    for (std::size_t k = 0; k < files.size(); ++k) spill(files[k], d.apply(sound[k]));
    const CachedYard again = plan_yard(first.dir);
    ASSERT_TRUE(again.path);
    EXPECT_EQ(again.path->corners, first.path->corners);
    EXPECT_EQ(again.stats.tiles_baked, first.stats.tiles_baked);
    // Every file is damaged in each case, so not one tile may come from the cache.
    EXPECT_EQ(again.stats.tiles_from_cache, 0);
    int lines = 0;
    for (const std::string& l : again.log)
      if (l.find("navmesh: cached tile") != std::string::npos) {
        ++lines;
        EXPECT_NE(l.find(d.says), std::string::npos) << l;
        EXPECT_NE(l.find("rebuilding it"), std::string::npos) << l;
      }
    EXPECT_EQ(lines, int(files.size()));
    // The run above has written its rebuilt tiles back, so this one must load them all and log
    // nothing.
    const CachedYard mended = plan_yard(first.dir);
    EXPECT_EQ(mended.stats.tiles_baked, 0);
    EXPECT_EQ(mended.stats.tiles_from_cache, first.stats.tiles_baked);
    // The message after << is evaluated only when the check fails, so front() is never called on
    // an empty log.
    EXPECT_TRUE(mended.log.empty()) << mended.log.front();
  }

  // A directory standing where a tile belongs is left alone, and the tile
  // built without the cache.
  std::filesystem::remove(files.front());
  std::filesystem::create_directory(files.front());
  const CachedYard blocked = plan_yard(first.dir);
  ASSERT_TRUE(blocked.path);
  EXPECT_EQ(blocked.path->corners, first.path->corners);
  // The last case left the other files mended, so the directory is the only thing to report.
  ASSERT_EQ(blocked.log.size(), 1u);
  EXPECT_NE(blocked.log.front().find("not a regular file"), std::string::npos);
  std::filesystem::remove_all(first.dir);
}

TEST(NavCache, NewGeometryRebakesTheTilesItTouches) {
  engine::Runtime rt;
  rt.register_scene("Yard", [](Scene&) {});
  Scene& s = rt.load_scene_now("Yard");
  auto& nav = s.service<NavMeshWorld>();
  nav.set_cache_directory("");
  nav.add_walkable_box({0, -0.25f, 0}, {30, 0.25f, 30});
  const auto open = nav.find_path({0, 0, -10}, {0, 0, 10});
  ASSERT_TRUE(open);
  EXPECT_NEAR(open->length, 20.0f, 0.5f);
  nav.add_obstacle_box({0, 1.5f, 0}, {15, 1.5f, 1});
  // No step runs in between: find_path itself has to notice the new box and drop the straight 20 m
  // path.
  const auto walled = nav.find_path({0, 0, -10}, {0, 0, 10});
  ASSERT_TRUE(walled);
  EXPECT_GT(walled->length, 30.0f);
}

}  // namespace
