/*
 * Checks the minimap's projection, marker selection, route drawing and line clipping against pixel
 * positions worked out by hand. The fixture gives each test a fresh scene with the player away
 * from the world origin and a map scaled to one pixel per unit, so an offset from the player reads
 * directly as map pixels. The tests change yaw, flags or active states and query the controller
 * again without stepping the runtime, so answers must follow from the current state. Clipping is a
 * free function and is tested without a scene.
 */
#include <gtest/gtest.h>

#include "engine/core/game_object.hpp"
#include "engine/core/runtime.hpp"
#include "packages/minimap/minimap.hpp"

namespace {

class MinimapTest : public ::testing::Test {
 protected:
  MinimapTest() {
    runtime.register_scene("Map", [](engine::Scene&) {});
    scene = &runtime.load_scene_now("Map");
    auto guard = scene->building();
    player = &scene->create("Bus");
    player->set_position({100, 0, 50});
    map = &scene->create("Map").add_component<minimap::MapCanvasController>();
    map->player_transform = player;
    map->map_size = {200, 200};
    // Half the 200-pixel width covers 100 units; the expected pixel values below depend on this
    // ratio.
    map->view_radius = 100;  // 1 pixel per unit
  }
  minimap::MapMarker& marker(const char* name, glm::vec3 pos) {
    auto guard = scene->building();
    auto& o = scene->create(name);
    o.set_position(pos);
    return o.add_component<minimap::MapMarker>();
  }
  engine::Runtime runtime;
  engine::Scene* scene = nullptr;
  engine::GameObject* player = nullptr;
  minimap::MapCanvasController* map = nullptr;
};

TEST_F(MinimapTest, ProjectionPutsThePlayerInTheMiddleAndItsHeadingUp) {
  struct Case {
    float yaw;
    glm::vec3 offset;  // world offset from the player
    glm::vec2 expected;
  };
  const Case cases[] = {
      {0, {0, 0, 30}, {0, 30}},    // ahead, facing +z
      {0, {20, 5, 0}, {20, 0}},    // right; height ignored
      {90, {30, 0, 0}, {0, 30}},   // facing +x: +x is ahead
      {90, {0, 0, -20}, {20, 0}},  // facing +x: -z is to the right
      {180, {0, 0, 10}, {0, -10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.yaw);
    player->set_euler_angles({0, c.yaw, 0});
    const glm::vec2 m = map->world_to_map(player->position() + c.offset);
    EXPECT_NEAR(m.x, c.expected.x, 1e-3f);
    EXPECT_NEAR(m.y, c.expected.y, 1e-3f);
    // The round trip compares x and z only: height is dropped by the projection, so the case with
    // a y offset of 5 cannot get it back.
    const glm::vec3 back = map->map_to_world(m);
    EXPECT_NEAR(back.x, player->position().x + c.offset.x, 1e-3f);
    EXPECT_NEAR(back.z, player->position().z + c.offset.z, 1e-3f);
  }
  map->rotate_with_player = false;
  // With rotation on, this yaw would put a +z offset at the left of the map with y near 0; a y of
  // 30 shows the heading is ignored.
  player->set_euler_angles({0, 90, 0});
  EXPECT_NEAR(map->world_to_map(player->position() + glm::vec3(0, 0, 30)).y, 30.0f, 1e-3f);
}

TEST_F(MinimapTest, OnlyActiveMarkersInRangeAreDrawnAndFarOnesMayClampToTheRim) {
  auto& near_stop = marker("StopA(Clone)", {110, 0, 50});
  // 600 units to the player's side, far past the 100 the map shows.
  auto& far_stop = marker("StopB(Clone)", {700, 0, 50});
  auto& parked = marker("StopC(Clone)", {90, 0, 50});
  parked.active = false;
  auto views = map->visible_markers();
  ASSERT_EQ(views.size(), 1u);
  EXPECT_EQ(views[0].marker, &near_stop);

  far_stop.clamp_to_edge = true;
  views = map->visible_markers();
  ASSERT_EQ(views.size(), 2u);
  // Indexing relies on the near stop, created first, also being listed first.
  EXPECT_TRUE(views[1].on_edge);
  EXPECT_NEAR(glm::length(views[1].position), 100.0f, 1e-3f);

  // The marker's own flag stays true here, so only the object's state can hide it.
  far_stop.game_object().set_active(false);
  EXPECT_EQ(map->visible_markers().size(), 1u);
}

TEST_F(MinimapTest, ARouteIsDrawnOnlyWhereItCrossesTheMap) {
  // The player at (100, 0, 50) faces +z; the map is a disc of radius 100 px,
  // one pixel per metre.
  auto guard = scene->building();
  auto& route = scene->create("Route").add_component<minimap::MapRoute>();
  // Straight ahead from the player for 300 m, then 300 m to the right.
  route.points = {{100, 0, 50}, {100, 0, 350}, {400, 0, 350}};
  auto pieces = map->visible_route(route);
  ASSERT_EQ(pieces.size(), 1u);  // the turn is beyond the rim
  // The route starts at the player's own position, hence at the map's centre.
  EXPECT_NEAR(glm::length(pieces[0].first), 0.0f, 1e-3f);
  EXPECT_NEAR(glm::length(pieces[0].second), 100.0f, 1e-2f);
  EXPECT_NEAR(pieces[0].second.x, 0.0f, 1e-3f);
  EXPECT_GT(pieces[0].second.y, 0.0f);  // ahead is up

  route.active = false;
  EXPECT_TRUE(map->visible_route(route).empty());
}

TEST(MinimapClip, SegmentsAreCutToTheDiscOrTheSquare) {
  struct Case {
    glm::vec2 a, b;
    bool circular;
    bool visible;
    glm::vec2 from, to;
  };
  const glm::vec2 size{200, 200};
  // The point (90, 90) lies about 127 pixels from the centre: outside the disc of radius 100, yet
  // inside the square reaching 100 each way.
  const Case cases[] = {
      {{0, 0}, {50, 0}, true, true, {0, 0}, {50, 0}},          // wholly inside
      {{-300, 0}, {300, 0}, true, true, {-100, 0}, {100, 0}},  // through the middle
      {{-300, 150}, {300, 150}, true, false, {}, {}},          // passes above the disc
      {{90, 90}, {200, 200}, true, false, {}, {}},             // in the square's corner only
      {{90, 90}, {200, 200}, false, true, {90, 90}, {100, 100}},
      {{-300, 150}, {300, 150}, false, false, {}, {}},
      {{0, -300}, {0, 300}, false, true, {0, -100}, {0, 100}},
  };
  for (const Case& c : cases) {
    auto piece = minimap::clip_to_map(c.a, c.b, size, c.circular);
    ASSERT_EQ(piece.has_value(), c.visible) << c.a.x << "," << c.a.y << " circular " << c.circular;
    if (!piece) continue;
    // End points are compared in order, so a clipped piece must keep the direction from a to b.
    EXPECT_NEAR(piece->first.x, c.from.x, 1e-3f);
    EXPECT_NEAR(piece->first.y, c.from.y, 1e-3f);
    EXPECT_NEAR(piece->second.x, c.to.x, 1e-3f);
    EXPECT_NEAR(piece->second.y, c.to.y, 1e-3f);
  }
}

}  // namespace
