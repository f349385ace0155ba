/*
 * Turns the city's content data into scene objects, static collision boxes and a list of walkable
 * quads. build_city runs the builders in turn, and CityParts gathers what the caller gets back.
 * Drawing and collision are made separately: mesh() only draws, so whatever has to stop the bus
 * gets its own static box at the same place. A glm::vec2 on the map holds world x in x and world z
 * in y. Variety in buildings and trees comes from seeds made out of names and grid positions,
 * which are split into several independent choices.
 */
#include "game/scenes/city.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/physics/physics.hpp"
#include "game/content/road_graph.hpp"
#include "game/scenery/dome_texture_movement.hpp"
#include "game/scenery/parking_point.hpp"
#include "game/scenery/traffic_light_system.hpp"
#include "game/scenes/build_kit.hpp"
#include "game/scenes/looks.hpp"
#include "game/scenes/templates.hpp"
#include "packages/minimap/minimap.hpp"

namespace scenes {
namespace {

using engine::MeshShape;

const glm::vec4 kRoad{0.32f, 0.33f, 0.35f, 1.0f};
const glm::vec4 kSidewalk{0.78f, 0.76f, 0.72f, 1.0f};
const glm::vec4 kGrass{0.42f, 0.62f, 0.33f, 1.0f};

// Drops the height of a world point; at() goes the other way and puts a height back.
glm::vec2 xz(const glm::vec3& p) {
  return {p.x, p.z};
}

glm::vec3 at(glm::vec2 xz, float y = 0.0f) {
  return {xz.x, y, xz.y};
}

// A solid post for the bus, `half` its half width, standing on the ground.
void solid_post(engine::PhysicsWorld& physics, glm::vec2 p, float half, float height,
                const glm::quat& rotation = glm::quat(1, 0, 0, 0), float depth = -1.0f) {
  // The box is centred at half its height so that its foot is at y = 0. A negative depth means a
  // square post: half 0.1 and height 6 give half extents of 0.1, 3 and 0.1.
  physics.add_static_box(at(p, height * 0.5f), {half, height * 0.5f, depth < 0.0f ? half : depth},
                         rotation);
}

// Level geometry the driving camera must not enter and nothing else meets
// (the sight layer collides with no layer): awnings, tree crowns. Cheaper
// than trigger colliders, which the world checks against every moving body.
void sight_box(engine::PhysicsWorld& physics, const glm::vec3& center, const glm::vec3& half,
               const glm::quat& rotation = glm::quat(1, 0, 0, 0)) {
  engine::StaticOptions sight;
  sight.layer = vehicle::kSightLayer;
  physics.add_static_box(center, half, rotation, sight);
}

// A flat rectangle on the ground centred at `c`, `length` along `dir`.
engine::GameObject& ground_quad(engine::Scene& scene, engine::GameObject* parent,
                                const std::string& name, glm::vec2 c, glm::vec2 dir, float length,
                                float width, float y, const glm::vec4& color,
                                const std::string& texture) {
  auto& o =
      mesh(scene, parent, name, MeshShape::Plane, {width, 1.0f, length}, at(c, y), color, texture);
  o.set_local_rotation(yaw_rotation(content::yaw_of(dir)));
  o.get_component<engine::MeshRenderer>()->cast_shadow = false;
  return o;
}

// Takes the same centre, direction, length and width as ground_quad, so a drawn strip and its
// walkable area match. `dir` must have unit length. Centre (0, 0), direction (0, 1), length 10 and
// width 4 give the corners (-2, -5), (2, -5), (2, 5) and (-2, 5).
WalkableQuad quad_of(glm::vec2 c, glm::vec2 dir, float length, float width) {
  const glm::vec2 right{dir.y, -dir.x};
  const glm::vec2 f = dir * (length * 0.5f), r = right * (width * 0.5f);
  WalkableQuad q;
  q.corners[0] = c - f - r;
  q.corners[1] = c - f + r;
  q.corners[2] = c + f + r;
  q.corners[3] = c + f - r;
  return q;
}

WalkableQuad quad_of(const content::Rect2& a) {
  WalkableQuad q;
  q.corners[0] = a.min;
  q.corners[1] = {a.min.x, a.max.y};
  q.corners[2] = a.max;
  q.corners[3] = {a.max.x, a.min.y};
  return q;
}

// Draws the network from the road graph and records each sidewalk piece it draws as walkable.
// Nothing here adds collision: the bus drives on the ground slab made by build_ground_and_water.
void build_roads(engine::Scene& scene, const content::Content& content, CityParts& parts) {
  const content::Roads& roads = content.city.roads;
  const content::RoadGraph graph(roads);
  const float half = roads.half_width();
  const float walk = roads.sidewalk_width;
  auto& root = scene.create("Roads");
  // One road surface per road between the intersection squares.
  for (std::size_t i = 0; i < graph.lanes().size(); i += 2) {
    // The step of two relies on the graph keeping the two directions of a road next to each other,
    // so that each road is drawn once and not twice in the same plane.
    const auto& lane = graph.lanes()[i];
    const glm::vec2 a = graph.nodes()[lane.from], b = graph.nodes()[lane.to];
    // The lane runs from node to node, and the crossing squares take half a road width at each
    // end. A lane 100 long with a half width of 7 leaves 86. Where the squares touch or overlap
    // nothing is left, and the road gets no surface of its own.
    const float inner = lane.length - 2.0f * half;
    if (inner <= 0.0f) continue;
    const std::string name = "Road" + graph.node_ids()[lane.from] + graph.node_ids()[lane.to];
    ground_quad(scene, &root, name, (a + b) * 0.5f, lane.dir, inner, 2.0f * half, 0.01f, kRoad,
                "road");
  }
  // Sidewalks on both sides of every road, the kerb side of each lane.
  for (std::size_t i = 0; i < graph.lanes().size(); ++i) {
    const auto& lane = graph.lanes()[i];
    const glm::vec2 a = graph.nodes()[lane.from], b = graph.nodes()[lane.to];
    // This is the right-hand side of the lane. Both directions are visited here, and their
    // right-hand sides are opposite, so one strip per lane covers both sides of the road.
    const glm::vec2 right{lane.dir.y, -lane.dir.x};
    const float inner = lane.length - 2.0f * half;
    if (inner <= 0.0f) continue;
    // The strip's middle lies half a sidewalk beyond the road's edge. With a half width of 7 and a
    // sidewalk of 4 it is 9 from the centre line and covers 7 to 11.
    const glm::vec2 c = (a + b) * 0.5f + right * (half + walk * 0.5f);
    ground_quad(scene, &root, "Sidewalk" + std::to_string(i), c, lane.dir, inner, walk, 0.02f,
                kSidewalk, "sidewalk");
    parts.walkable.push_back(quad_of(c, lane.dir, inner, walk));
  }
  // Intersections: a square of road and a sidewalk corner at each of its corners.
  for (std::size_t n = 0; n < graph.nodes().size(); ++n) {
    // The square is slightly higher than the road strips, so it stays on top where their ends meet
    // it.
    const glm::vec2 p = graph.nodes()[n];
    ground_quad(scene, &root, "Crossing" + graph.node_ids()[n], p, {0, 1}, 2.0f * half, 2.0f * half,
                0.012f, kRoad, "crossing");
    for (int sx = -1; sx <= 1; sx += 2)
      for (int sz = -1; sz <= 1; sz += 2) {
        // The diagonal offset puts the corner piece just outside the crossing square on both axes,
        // filling the gap between two sidewalks. The number in its name runs from 0 to 3: sx = 1,
        // sz = -1 gives 2 + 0 = 2.
        const glm::vec2 c = p + glm::vec2(sx, sz) * (half + walk * 0.5f);
        // A corner whose centre is off the city's ground is neither drawn nor made walkable.
        if (!content.city.ground.contains(c)) continue;
        ground_quad(scene, &root,
                    "Corner" + graph.node_ids()[n] + std::to_string((sx + 1) + (sz + 1) / 2), c,
                    {0, 1}, walk, walk, 0.02f, kSidewalk, "sidewalk");
        parts.walkable.push_back(quad_of(c, {0, 1}, walk, walk));
      }
  }
}

// Street level and roof of a building whose box is `size` by `height`,
// centred on `house`: shop fronts with awnings, then a flat roof with plant,
// a pitched roof or a set-back top storey, after the seed.
void dress_building(engine::Scene& scene, engine::PhysicsWorld& physics, engine::GameObject& house,
                    glm::vec2 size, float height, unsigned seed) {
  static const glm::vec4 kShops[] = {{0.75f, 0.22f, 0.2f, 1},
                                     {0.2f, 0.45f, 0.3f, 1},
                                     {0.22f, 0.32f, 0.6f, 1},
                                     {0.85f, 0.6f, 0.15f, 1},
                                     {0.45f, 0.3f, 0.25f, 1}};
  const std::string n = house.name();
  const float base = -height * 0.5f;  // ground level in the house's frame
  // Low buildings get a lower shop floor so that it does not swallow the front: a height of 6
  // gives 2.4, and from 9.5 upward the limit of 3.8 holds.
  const float shop_h = std::min(3.8f, height * 0.4f);
  const glm::vec4 awning = kShops[seed % std::size(kShops)];
  // One box wraps the whole ground floor, standing 0.15 out from the walls on each side so that it
  // hides them.
  auto& shop =
      mesh(scene, &house, n + "ShopFront", MeshShape::Box, {size.x + 0.3f, shop_h, size.y + 0.3f},
           {0, base + shop_h * 0.5f, 0}, {0.92f, 0.9f, 0.86f, 1.0f}, "shopfront");
  auto& sm = *shop.get_component<engine::MeshRenderer>();
  sm.cast_shadow = false;
  sm.material.night_emissive = 0.0f;
  // The sides go +z, +x, -z, -x, which matches a yaw of 0, 90, 180 and 270 degrees below. Changing
  // the order of `out` without the yaw would leave awnings facing along or into the wall.
  for (int side = 0; side < 4; ++side) {
    const bool along_x = side % 2 == 0;
    // Distance from the middle of the house to the shop front's face. The awning is 1.3 deep and
    // centred 0.65 further out, so its back edge touches that face. For a house of 20 by 12, side
    // 0 has wall 6.15, an awning 17 long and its centre at z = 6.8.
    const float wall = (along_x ? size.y : size.x) * 0.5f + 0.15f;
    const float run = (along_x ? size.x : size.y) * 0.85f;
    const glm::vec2 out = side == 0   ? glm::vec2(0, 1)
                          : side == 1 ? glm::vec2(1, 0)
                          : side == 2 ? glm::vec2(0, -1)
                                      : glm::vec2(-1, 0);
    auto& a = mesh(scene, &house, n + "Awning" + std::to_string(side + 1), MeshShape::Wedge,
                   {run, 0.55f, 1.3f},
                   {out.x * (wall + 0.65f), base + shop_h - 0.35f, out.y * (wall + 0.65f)}, awning);
    a.set_local_rotation(yaw_rotation(90.0f * static_cast<float>(side)));
    a.get_component<engine::MeshRenderer>()->cast_shadow = false;
    // The bus drives under it; the camera must not end up inside it.
    sight_box(physics, a.position(), {run * 0.5f, 0.3f, 0.65f}, a.rotation());
  }
  const float top = height * 0.5f;
  // Dropping the low four bits keeps the roof from simply following the awning colour, which uses
  // the whole seed. Seed 37 takes colour 37 % 5 = 2 and roof (37 >> 4) % 3 = 2, the set-back
  // storey.
  switch ((seed >> 4) % 3) {
    case 0: {  // flat, a parapet, plant and a water tank
      // The parts are stacked by their heights above `top`: the slab ends at 0.5, where the plant
      // and the tank begin, and the tank ends at 3.1, where its lid begins. Changing one thickness
      // means moving the parts above it.
      mesh(scene, &house, n + "Roof", MeshShape::Box, {size.x + 0.4f, 0.5f, size.y + 0.4f},
           {0, top + 0.25f, 0}, {0.45f, 0.42f, 0.4f, 1.0f}, "roof");
      mesh(scene, &house, n + "RoofPlant", MeshShape::Box, {size.x * 0.3f, 1.6f, size.y * 0.2f},
           {size.x * 0.15f, top + 1.3f, -size.y * 0.2f}, {0.7f, 0.7f, 0.72f, 1.0f});
      mesh(scene, &house, n + "Tank", MeshShape::Cylinder, {2.4f, 2.6f, 2.4f},
           {-size.x * 0.25f, top + 1.8f, size.y * 0.22f}, {0.55f, 0.42f, 0.3f, 1.0f}, "wood");
      mesh(scene, &house, n + "TankLid", MeshShape::Cone, {2.6f, 0.9f, 2.6f},
           {-size.x * 0.25f, top + 3.55f, size.y * 0.22f}, {0.35f, 0.3f, 0.28f, 1.0f});
      break;
    }
    case 1: {  // pitched, the ridge along the longer side
      const bool ridge_x = size.x >= size.y;
      // `span` is the side the roof slopes across and `run` the side along the ridge.
      const float span = ridge_x ? size.y : size.x, run = ridge_x ? size.x : size.y;
      // The rise grows with the span so that the slope stays the same, until the limit of 7
      // flattens wide roofs. A span of 12 rises 3.84, and the limit is reached a little below 22.
      const float rise = std::min(7.0f, span * 0.32f);
      for (int k = 0; k < 2; ++k) {
        const float yaw = (ridge_x ? 0.0f : 90.0f) + (k == 0 ? 0.0f : 180.0f);
        const glm::vec2 dir =
            ridge_x ? glm::vec2(0, k == 0 ? 1 : -1) : glm::vec2(k == 0 ? 1 : -1, 0);
        // Two wedges stand back to back. Each is span / 2 + 0.4 deep and centred at half that
        // depth, so they meet at the ridge in the middle and overhang the wall by 0.4. The yaw
        // turns each one's z axis away from the ridge.
        auto& r =
            mesh(scene, &house, n + "Pitch" + std::to_string(k + 1), MeshShape::Wedge,
                 {run + 0.6f, rise, span * 0.5f + 0.4f},
                 {dir.x * (span * 0.25f + 0.2f), top + rise * 0.5f, dir.y * (span * 0.25f + 0.2f)},
                 {0.62f, 0.3f, 0.22f, 1.0f}, "roof");
        r.set_local_rotation(yaw_rotation(yaw));
      }
      break;
    }
    default: {  // a set-back top storey
      mesh(scene, &house, n + "Roof", MeshShape::Box, {size.x + 0.3f, 0.35f, size.y + 0.3f},
           {0, top + 0.17f, 0}, {0.5f, 0.48f, 0.45f, 1.0f}, "roof");
      // Sixty percent of the house each way, with its foot at top + 0.3, just inside the roof slab
      // that ends at about 0.35, so no gap shows between them.
      mesh(scene, &house, n + "Penthouse", MeshShape::Box, {size.x * 0.6f, 3.2f, size.y * 0.6f},
           {0, top + 1.9f, 0}, {0.88f, 0.88f, 0.86f, 1.0f}, "building");
      break;
    }
  }
}

void build_blocks(engine::Scene& scene, const content::City& city, engine::PhysicsWorld& physics,
                  CityParts& parts) {
  auto& root = scene.create("Blocks");
  for (const auto& block : city.blocks) {
    // The quad faces along z, so the area's y size is its length and its x size its width. A block
    // without buildings is paved like a sidewalk, but unlike a plaza it is not entered as
    // walkable.
    auto& b =
        ground_quad(scene, &root, block.name, block.area.center(), {0, 1}, block.area.size().y,
                    block.area.size().x, 0.015f, block.buildings.empty() ? kSidewalk : kGrass,
                    block.buildings.empty() ? "sidewalk" : "grass");
    int k = 0;
    for (const auto& bd : block.buildings) {
      const glm::vec2 c = bd.area.center(), s = bd.area.size();
      auto& house = mesh(scene, &b, block.name + "Building" + std::to_string(++k), MeshShape::Box,
                         {s.x, bd.height, s.y}, {0, 0, 0}, rgba(bd.color), "building");
      // Set in world coordinates, because the house is a child of the block's quad and a local
      // position would count from the block's centre. It has to come before dress_building, which
      // reads the awnings' world pose to place their sight boxes.
      house.set_position(at(c, bd.height * 0.5f));
      house.set_rotation(glm::quat(1, 0, 0, 0));
      // The name carries the building's number within its block, so reordering the buildings in
      // the content also deals out their awnings and roofs anew.
      dress_building(scene, physics, house, s, bd.height, look_seed(house.name()));
      // The solid box matches the plain house box. The shop front, awnings and roof parts reach
      // beyond it without stopping the bus.
      physics.add_static_box(at(c, bd.height * 0.5f), {s.x * 0.5f, bd.height * 0.5f, s.y * 0.5f});
    }
  }
  for (const auto& plaza : city.plazas) {
    ground_quad(scene, &root, plaza.name, plaza.area.center(), {0, 1}, plaza.area.size().y,
                plaza.area.size().x, 0.018f, {0.8f, 0.74f, 0.66f, 1.0f}, "sidewalk");
    parts.walkable.push_back(quad_of(plaza.area));
  }
}

// A clipped hedge a little way out from the outermost sidewalks: it shows a
// driver where the city ends and keeps the bus off the lawns beyond. The
// harbour side is left to its quay wall.
void build_city_edge(engine::Scene& scene, const content::City& city,
                     engine::PhysicsWorld& physics) {
  // city_edge gives the inner face of the hedge; the runs below are laid outside it, and city_edge
  // has already kept room for their thickness on the ground.
  const content::Rect2 e = city_edge(city);
  const float t = kCityEdgeThickness, h = kCityEdgeHeight;
  // The west and east runs reach past the rectangle by the hedge's thickness, which closes the
  // corners, while north and south span only the width between them. Beside water the two side
  // runs go down to the ground's own edge instead.
  const float north = e.max.y + t, south = city.water.empty() ? e.min.y - t : city.ground.min.y;
  struct Run {
    const char* name;
    glm::vec2 center, size;  // on the ground, x by z
  };
  // Worked with a thickness of 1 and an edge from (-100, -80) to (100, 80) without water: West is
  // centred at x = -100.5 and runs from z = -81 to 81, and North is 200 wide at z = 80.5.
  std::vector<Run> runs = {
      {"West", {e.min.x - t * 0.5f, (south + north) * 0.5f}, {t, north - south}},
      {"East", {e.max.x + t * 0.5f, (south + north) * 0.5f}, {t, north - south}},
      {"North", {e.center().x, e.max.y + t * 0.5f}, {e.size().x, t}}};
  if (city.water.empty())
    runs.push_back({"South", {e.center().x, e.min.y - t * 0.5f}, {e.size().x, t}});
  auto& root = scene.create("CityEdge");
  for (const Run& r : runs) {
    physics.add_static_box(at(r.center, h * 0.5f), {r.size.x * 0.5f, h * 0.5f, r.size.y * 0.5f});
    // The hedge's origin is at half its height. The footing below is its child, so the height
    // 0.175 - h / 2 brings it back down to stand on the ground.
    auto& hedge =
        mesh(scene, &root, std::string("Hedge") + r.name, MeshShape::Box, {r.size.x, h, r.size.y},
             at(r.center, h * 0.5f), {0.2f, 0.42f, 0.18f, 1.0f}, "foliage");
    hedge.get_component<engine::MeshRenderer>()->cast_shadow = false;
    // A stone footing along it, where the kerb of the lawn would be.
    mesh(scene, &hedge, std::string("Footing") + r.name, MeshShape::Box,
         {r.size.x + 0.3f, 0.35f, r.size.y + 0.3f}, {0, 0.175f - h * 0.5f, 0},
         {0.62f, 0.6f, 0.56f, 1.0f}, "sidewalk");
  }
}

void build_ground_and_water(engine::Scene& scene, const content::City& city,
                            engine::PhysicsWorld& physics) {
  const content::Rect2& g = city.ground;
  const glm::vec2 c = g.center(), s = g.size();
  // The grass reaches past the city on three sides; the harbour side ends at
  // a stone quay, and the sea runs on to the horizon.
  const float south = city.water.empty() ? g.min.y - 100.0f : g.min.y;
  // The quad is centred between its two z ends. Ground from z = -200 to 200 with water gives a
  // length of 500 centred at z = 50; the width takes 100 more on each side.
  ground_quad(scene, nullptr, "Ground", {c.x, (south + g.max.y + 100.0f) * 0.5f}, {0, 1},
              g.max.y + 100.0f - south, s.x + 200.0f, 0.0f, kGrass, "grass");
  engine::StaticOptions ground;
  ground.layer = engine::kGroundLayer;
  // The slab is 1 thick with its top at y = 0, and covers the city's ground alone. The extra grass
  // around it is drawn without any collision.
  physics.add_static_box(at(c, -0.5f), {s.x * 0.5f, 0.5f, s.y * 0.5f}, glm::quat(1, 0, 0, 0),
                         ground);
  build_city_edge(scene, city, physics);

  if (!city.water.empty()) {
    // The quay and the open sea are fitted to the first water area. Further areas get their
    // surface, floor and zone in the loop below, but no quay.
    const content::Water& w = city.water.front();
    // The wall reaches from 0.3 under the water surface to 0.05 above the ground, so no gap shows
    // at the waterline. A surface at -1.5 gives a height of 1.85 centred at -0.875. It is 1.6 deep
    // and centred 0.8 out, so its inner face meets the edge of the ground.
    auto& quay =
        mesh(scene, nullptr, "Quay", MeshShape::Box, {s.x + 200.0f, 0.05f - w.surface + 0.3f, 1.6f},
             {c.x, (0.05f + w.surface - 0.3f) * 0.5f, g.min.y - 0.8f}, {0.62f, 0.6f, 0.56f, 1.0f},
             "sidewalk");
    quay.get_component<engine::MeshRenderer>()->cast_shadow = false;
    // Dividing by 23, one less than the count, puts the first and last bollard 8 from the ends of
    // the ground. Positions are local to the quay, hence the subtracted centre: the height works
    // out to 0.4 in the world, which stands a bollard 0.7 tall on the quay's top at 0.05.
    for (int k = 0; k < 24; ++k)
      mesh(scene, &quay, "Bollard" + std::to_string(k + 1), MeshShape::Cylinder,
           {0.35f, 0.7f, 0.35f},
           {g.min.x + 8.0f + (s.x - 16.0f) * static_cast<float>(k) / 23.0f - c.x,
            0.35f - (0.05f + w.surface - 0.3f) * 0.5f + 0.05f, -0.3f},
           {0.2f, 0.22f, 0.25f, 1.0f});
    // Starts where the first water area ends, at its lowest z, and runs 600 outward. It lies 0.02
    // lower than that area's own surface.
    auto& sea = ground_quad(scene, nullptr, "OpenSea", {c.x, w.area.min.y - 300.0f}, {0, 1}, 600.0f,
                            s.x + 1200.0f, w.surface - 0.02f, {0.13f, 0.38f, 0.56f, 1.0f}, "water");
    (void)sea;
  }
  for (const auto& w : city.water) {
    const glm::vec2 wc = w.area.center(), ws = w.area.size();
    // The bed is solid, with its top at w.floor, while the surface has no solid collider: a bus
    // that goes in sinks through the trigger zone and comes to rest on the bed.
    physics.add_static_box(at(wc, w.floor - 0.5f), {ws.x * 0.5f, 0.5f, ws.y * 0.5f},
                           glm::quat(1, 0, 0, 0), ground);
    auto& water = ground_quad(scene, nullptr, w.name, wc, {0, 1}, ws.y, ws.x, w.surface,
                              {0.15f, 0.4f, 0.6f, 0.85f}, "water");
    water.set_tag("Water");
    // The quad sits at the surface, so the zone has to hang below it. With the surface at -1.5 and
    // the floor at -6.5 the zone is 5 high and centred 2.5 down, filling exactly that depth.
    auto& zone = water.add_component<engine::BoxCollider>();
    zone.is_trigger = true;
    // In the quad's own frame (yaw 0): a slab from the floor to the surface.
    zone.size = {ws.x, w.surface - w.floor, ws.y};
    zone.center = {0, -(w.surface - w.floor) * 0.5f, 0};
    mesh(scene, &water, w.name + "Floor", MeshShape::Plane, {ws.x, 1, ws.y},
         {0, w.floor - w.surface, 0}, {0.25f, 0.3f, 0.25f, 1.0f}, "sidewalk");
  }
}

void build_walls(engine::Scene& scene, const content::City& city, engine::PhysicsWorld& physics) {
  if (city.walls.empty()) return;
  auto& root = scene.create("Walls");
  int n = 0;
  for (const auto& w : city.walls) {
    // The two ends must differ, since the direction below is found by dividing by their distance.
    // A wall from (0, 0) to (30, 40) is 50 long, centred at (15, 20), with the direction (0.6,
    // 0.8).
    const glm::vec2 d = w.to - w.from;
    const float length = glm::length(d);
    const glm::vec2 c = (w.from + w.to) * 0.5f;
    const glm::quat r = yaw_rotation(content::yaw_of(d / length));
    physics.add_static_box(at(c, w.height * 0.5f),
                           {w.thickness * 0.5f, w.height * 0.5f, length * 0.5f}, r);
    // Length goes on z and thickness on x, the same as in the static box above, so that one
    // rotation serves both.
    auto& wall = mesh(scene, &root, "Wall" + std::to_string(++n), MeshShape::Box,
                      {w.thickness, w.height, length}, at(c, w.height * 0.5f),
                      {0.62f, 0.6f, 0.56f, 1.0f}, "sidewalk");
    wall.set_local_rotation(r);
  }
}

void build_fuel_stations(engine::Scene& scene, const content::City& city) {
  for (const auto& fs : city.fuel_stations) {
    auto& station = scene.create(fs.name);
    station.set_tag("FuelStation");
    place(station, fs.pose);
    // The trigger is the station's one collider here: pumps, pillars and canopy are drawn without
    // a body. Raising it by half its height stands it on the station's origin.
    auto& zone = station.add_component<engine::BoxCollider>();
    zone.is_trigger = true;
    zone.size = fs.volume;
    zone.center = {0, fs.volume.y * 0.5f, 0};
    // Pumps on the sidewalk, a canopy over the lane.
    for (int k = -1; k <= 1; k += 2)
      mesh(scene, &station, fs.name + (k < 0 ? "PumpA" : "PumpB"), MeshShape::Box,
           {0.8f, 1.8f, 0.6f}, {3.2f, 0.9f, k * 4.0f}, {0.85f, 0.15f, 0.15f, 1.0f});
    // The canopy's underside is at 5.4, exactly the height of the pillars below. Across the lane
    // it reaches from x = -2.5 to 5.5, which takes in the pumps at 3.2 and the pillars at 3.6.
    mesh(scene, &station, fs.name + "Canopy", MeshShape::Box, {8.0f, 0.4f, 16.0f}, {1.5f, 5.6f, 0},
         {0.95f, 0.95f, 0.95f, 1.0f}, "roof");
    for (int k = -1; k <= 1; k += 2)
      mesh(scene, &station, fs.name + (k < 0 ? "PillarA" : "PillarB"), MeshShape::Cylinder,
           {0.3f, 5.4f, 0.3f}, {3.6f, 2.7f, k * 7.0f}, {0.8f, 0.8f, 0.82f, 1.0f});
    // Follows the trigger's length but ends 1 short of it at each end, so a bus standing on the
    // paint is already inside the zone lengthwise.
    mesh(scene, &station, fs.name + "Marking", MeshShape::Plane, {3.6f, 1, fs.volume.z - 2.0f},
         {0, 0.025f, 0}, {0.9f, 0.3f, 0.2f, 1.0f}, "parking");
    auto& marker = station.add_component<minimap::MapMarker>();
    marker.icon = "fuel";
    marker.color = {0.95f, 0.3f, 0.2f, 1.0f};
  }
}

// A crossing's lights: one head per road arriving at it, on a pole at the
// near right-hand corner of that approach, facing the traffic it governs.
// Each head has its three lamps on its front only, so a driver sees the
// signal meant for them and none of the others: the unlit lamps are always
// there, and each light set lights one lamp per head.
void build_traffic_lights(engine::Scene& scene, const content::Content& content) {
  const content::RoadGraph graph(content.city.roads);
  const float half = content.city.roads.half_width();
  const glm::vec3 head_size{0.5f, 1.3f, 0.36f};
  const float head_y = 3.6f;
  const float lamp_step = 0.4f;  // between lamp centres, top to bottom
  const glm::vec3 lamp{0.3f, 0.3f, 0.04f};
  const glm::vec4 dark[3] = {{0.22f, 0.06f, 0.06f, 1.0f},  // red, amber, green unlit
                             {0.22f, 0.16f, 0.04f, 1.0f},
                             {0.05f, 0.18f, 0.08f, 1.0f}};
  const glm::vec4 lit[3] = {
      {1.0f, 0.12f, 0.1f, 1.0f}, {1.0f, 0.72f, 0.1f, 1.0f}, {0.15f, 1.0f, 0.4f, 1.0f}};
  for (const auto& group : content.city.traffic_lights) {
    const int node = graph.node_index(group.node);
    // A group naming a node the graph does not know is left out before any object is made for it.
    if (node < 0) continue;
    const glm::vec2 p = graph.nodes()[static_cast<std::size_t>(node)];
    auto& root = scene.create(group.name);
    // The root stands at the crossing's centre, so the corners, poles and lamps below are offsets
    // from that point and do not add p again.
    root.set_position(at(p));
    auto& cycle = root.add_component<TrafficLightSystem>();

    struct Head {
      glm::vec2 corner;  // from the crossing's centre
      glm::vec2 facing;  // toward the traffic it governs
      bool along_z;
    };
    std::vector<Head> heads;
    // Only lanes that end at this node get a head, so a crossing of three roads has three.
    for (const auto& lane : graph.lanes()) {
      if (lane.to != node) continue;
      const glm::vec2 right{lane.dir.y, -lane.dir.x};
      // right - dir points to the near right-hand corner. A lane heading (0, 1) with a half width
      // of 7 gives the corner (8, -8), one unit outside the road on both axes, and faces (0, -1),
      // back at the drivers. The larger component decides between z and x roads, so a slightly
      // slanted road still joins one of the two phases.
      heads.push_back({(right - lane.dir) * (half + 1.0f), -lane.dir,
                       std::fabs(lane.dir.y) > std::fabs(lane.dir.x)});
    }
    // A lamp on the front face of head h: 0 red, 1 amber, 2 green.
    auto lamp_at = [&](const Head& h, int which, float proud) {
      // `proud` is how far the lamp's centre stands out from the housing. Unlit lamps use 0.02 and
      // lit ones 0.045, so a lit lamp covers the dark one behind it and does not flicker against
      // it. The heights come out at 4.0 for red, 3.6 for amber and 3.2 for green.
      const glm::vec2 front = h.corner + h.facing * (head_size.z * 0.5f + proud);
      return at(front, head_y + lamp_step * static_cast<float>(1 - which));
    };
    for (std::size_t k = 0; k < heads.size(); ++k) {
      const Head& h = heads[k];
      const std::string n = group.name + "Head" + std::to_string(k);
      // The pole's origin is at 1.8, half its height. The blocker hung on it below is raised by
      // 0.4 to 2.2, half of its own height of 4.4, so that it also takes in the head, whose top is
      // at 4.25.
      auto& pole = mesh(scene, &root, n + "Pole", MeshShape::Cylinder, {0.15f, head_y, 0.15f},
                        at(h.corner - h.facing * 0.05f, head_y * 0.5f), {0.2f, 0.2f, 0.22f, 1.0f});
      // The camera keeps its view of the bus clear of the pole and its head.
      // The pole is not solid: it stands where a long bus's tail sweeps over
      // the corner on every tight turn.
      sight_blocker(pole, 0.35f, head_y + 0.8f, {0, 0.4f, 0});
      auto& housing = mesh(scene, &root, n, MeshShape::Box, head_size, at(h.corner, head_y),
                           {0.08f, 0.08f, 0.09f, 1.0f});
      housing.set_local_rotation(yaw_rotation(content::yaw_of(h.facing)));
      for (int which = 0; which < 3; ++which) {
        auto& off = mesh(scene, &root, n + "Unlit" + std::to_string(which), MeshShape::Box, lamp,
                         lamp_at(h, which, 0.02f), dark[which]);
        off.set_local_rotation(yaw_rotation(content::yaw_of(h.facing)));
      }
    }
    // Eight sets: green then amber for the z roads, green then amber for the
    // x roads, each with red for the crossing roads.
    for (int set = 0; set < TrafficLightSystem::kSets; ++set) {
      auto& lights = scene.create(group.name + "Set" + std::to_string(set), &root);
      // Sets 0 and 1 are green and amber for the z roads, 2 and 3 the same for the x roads, and 4
      // to 7 repeat them. Even sets must stay the green ones: TrafficLightSystem holds them for 10
      // s and odd sets for 2 s, so a full round takes 48 s.
      const bool z_go = (set / 2) % 2 == 0;
      const bool amber = set % 2 == 1;
      for (std::size_t k = 0; k < heads.size(); ++k) {
        const Head& h = heads[k];
        // A head whose road does not have the turn shows red, through the other road's amber as
        // well. In set 3 the x heads show amber and the z heads red.
        const int which = h.along_z != z_go ? 0 : amber ? 1 : 2;
        auto& on = mesh(scene, &lights, lights.name() + "Lamp" + std::to_string(k), MeshShape::Box,
                        lamp, lamp_at(heads[k], which, 0.045f), lit[which]);
        on.set_local_rotation(yaw_rotation(content::yaw_of(h.facing)));
        on.get_component<engine::MeshRenderer>()->material.emissive = 1.0f;
      }
      // One set starts lit. An initial_set outside 0 to 7 would start the crossing with all its
      // sets off.
      lights.set_active(set == group.initial_set);
      // The order of this list is the order of the cycle, so the sets have to be added in rising
      // number.
      cycle.trafficLights.push_back(&lights);
    }
  }
}

void build_decor(engine::Scene& scene, const content::City& city, CityParts& parts) {
  for (std::size_t i = 0; i < city.parking_markers.size(); ++i) {
    const auto& m = city.parking_markers[i];
    auto& marker =
        mesh(scene, nullptr, "ParkingMarker" + std::to_string(i + 1), MeshShape::Plane,
             {m.size.x, 1, m.size.y}, m.pose.position, {1.0f, 1.0f, 1.0f, 0.9f}, "parking");
    marker.set_local_rotation(yaw_rotation(m.pose.yaw));
    // The renderer is not passed on here, because ParkingPoint looks it up on its own object at
    // start. The dome's component below is handed its renderer directly.
    marker.add_component<ParkingPoint>().scrollSpeed = m.scroll_speed;
  }
  // Mesh sizes are full extents, so the radius is doubled.
  auto& dome =
      mesh(scene, nullptr, "SkyDome", MeshShape::Sphere, glm::vec3(city.sky_dome.radius * 2.0f),
           {0, 0, 0}, rgba(city.sky_dome.color), "sky");
  auto* rend = dome.get_component<engine::MeshRenderer>();
  // Unlit, so the sky keeps its own colour whatever the light does, and without a shadow, since
  // the dome surrounds the whole scene.
  rend->material.unlit = true;
  rend->cast_shadow = false;
  auto& drift = dome.add_component<DomeTextureMovement>();
  drift.speed = city.sky_dome.speed;
  drift.rend = rend;
  parts.sky_dome = &dome;

  auto& walkers = scene.create("Walkers");
  for (const auto& w : city.walkers) build_walker(scene, &walkers, w);

  scene.render_settings().fog = city.look.fog;
  scene.render_settings().fog_color = rgba(city.look.fog_color);
  scene.render_settings().fog_start = city.look.fog_start;
  scene.render_settings().fog_end = city.look.fog_end;
}

// Compares straight-line distance on the map. A point exactly at `reach` does not count as near,
// and an empty list never blocks anything.
bool near_any(glm::vec2 p, const std::vector<glm::vec2>& points, float reach) {
  for (const glm::vec2& q : points)
    if (glm::distance(p, q) < reach) return true;
  return false;
}

// Places where street furniture would be in the way: stops, fuel stations.
std::vector<glm::vec2> kept_clear(const content::Content& content) {
  // The stops of every level are collected, not those of one route, because the city is built
  // without knowing which level will be played.
  std::vector<glm::vec2> out;
  for (const auto& level : content.levels)
    for (const auto& stop : level.stops) out.push_back(xz(stop.placeholder.position));
  for (const auto& fs : content.city.fuel_stations) out.push_back(xz(fs.pose.position));
  return out;
}

engine::GameObject& tree(engine::Scene& scene, engine::PhysicsWorld& physics,
                         engine::GameObject& root, const std::string& name, glm::vec2 p,
                         unsigned seed) {
  auto& t = scene.create(name, &root);
  t.set_position(at(p));
  // Five sizes from 0.8 to 1.2 in steps of 0.1: a seed of 12 gives 12 % 5 = 2 and so 1.0. The
  // measurements below are multiplied by it, which keeps the tree's proportions and its foot on
  // the ground.
  const float size = 0.8f + 0.4f * static_cast<float>(seed % 5) / 4.0f;
  mesh(scene, &t, name + "Trunk", MeshShape::Cylinder, {0.35f * size, 2.6f * size, 0.35f * size},
       {0, 1.3f * size, 0}, {0.42f, 0.3f, 0.2f, 1.0f}, "wood");
  // Only the trunk is solid, a hair wider than it is drawn (0.18 against a radius of 0.175).
  solid_post(physics, p, 0.18f * size, 2.6f * size);
  const glm::vec4 leaves{0.26f + 0.05f * static_cast<float>(seed % 3),
                         0.5f + 0.04f * static_cast<float>((seed >> 3) % 3), 0.22f, 1.0f};
  // About one tree in three is a cone. The sight box below serves both shapes: at size 1 it spans
  // heights 2.3 to 6.0, the cone 2.0 to 6.4 and the sphere 2.2 to 5.4. A change to either crown
  // should be checked against it.
  if ((seed >> 5) % 3 == 0)
    mesh(scene, &t, name + "Crown", MeshShape::Cone, {3.0f * size, 4.4f * size, 3.0f * size},
         {0, 4.2f * size, 0}, leaves * glm::vec4(0.8f, 0.9f, 0.8f, 1.0f), "foliage");
  else
    mesh(scene, &t, name + "Crown", MeshShape::Sphere, {3.4f * size, 3.2f * size, 3.4f * size},
         {0, 3.8f * size, 0}, leaves, "foliage");
  // The crown keeps the camera out; it starts well above a bus's wheels.
  sight_box(physics, at(p, 4.15f * size), glm::vec3(1.4f, 1.85f, 1.4f) * size);
  blob_shadow(scene, t, {3.4f * size, 3.4f * size});
  return t;
}

// Street lamps along the back of every sidewalk (lit at night), a bench or
// a bin beside some of them, stop lines where lanes meet a junction, and
// trees on the lawns.
void build_street_furniture(engine::Scene& scene, const content::Content& content,
                            engine::PhysicsWorld& physics) {
  const content::Roads& roads = content.city.roads;
  const content::RoadGraph graph(roads);
  const float half = roads.half_width(), walk = roads.sidewalk_width;
  // Gathered once and used for lamps, benches, bins and trees, each with its own distance.
  const std::vector<glm::vec2> clear = kept_clear(content);
  auto& root = scene.create("StreetFurniture");
  int lamps = 0;
  for (std::size_t i = 0; i < graph.lanes().size(); ++i) {
    const auto& lane = graph.lanes()[i];
    const glm::vec2 a = graph.nodes()[static_cast<std::size_t>(lane.from)];
    const glm::vec2 right{lane.dir.y, -lane.dir.x};
    const float inner = lane.length - 2.0f * half;
    // Skips the whole lane, its stop line included. The minimum also keeps benches and bins on the
    // sidewalk: a lone lamp in the middle of 12 has 6 left before the end, just the distance at
    // which they are set beyond it.
    if (inner < 12.0f) continue;
    // One lamp for each full 26 of sidewalk, and at least one.
    const int count = std::max(1, static_cast<int>(inner / 26.0f));
    for (int k = 0; k < count; ++k) {
      // Each lamp stands in the middle of its equal share. An inner length of 86 with a half width
      // of 7 gives three lamps at about 21.3, 50 and 78.7 from the starting node.
      const float along = half + inner * (static_cast<float>(k) + 0.5f) / static_cast<float>(count);
      // 0.45 in from the sidewalk's outer edge, which leaves the kerb side free for walkers.
      const glm::vec2 p = a + lane.dir * along + right * (half + walk - 0.45f);
      if (near_any(p, clear, 16.0f) || !content.city.ground.contains(p)) continue;
      // The number rises only for lamps that are really placed. The choice of bench or bin below
      // depends on it, so removing one lamp shifts the furniture of those that follow.
      const std::string n = "StreetLamp" + std::to_string(++lamps);
      auto& lamp = scene.create(n, &root);
      lamp.set_position(at(p));
      lamp.set_rotation(yaw_rotation(content::yaw_of(-right)));  // the arm reaches over the road
      mesh(scene, &lamp, n + "Post", MeshShape::Cylinder, {0.16f, 6.0f, 0.16f}, {0, 3.0f, 0},
           {0.22f, 0.24f, 0.26f, 1.0f});
      solid_post(physics, p, 0.1f, 6.0f);
      mesh(scene, &lamp, n + "Arm", MeshShape::Box, {0.1f, 0.1f, 1.4f}, {0, 5.95f, 0.65f},
           {0.22f, 0.24f, 0.26f, 1.0f});
      auto& head = mesh(scene, &lamp, n + "Head", MeshShape::Box, {0.34f, 0.16f, 0.6f},
                        {0, 5.85f, 1.3f}, {1.0f, 0.88f, 0.62f, 1.0f});
      auto& hm = head.get_component<engine::MeshRenderer>()->material;
      // A faint glow by day and full strength at night; the light itself hangs on the head, so it
      // shines from the end of the arm.
      hm.emissive = 0.05f;
      hm.night_emissive = 1.0f;
      auto& light = head.add_component<engine::Light>();
      light.color = {1.0f, 0.82f, 0.55f};
      light.range = 20.0f;
      light.intensity = 1.5f;
      // Benches and bins between the lamps, facing the road.
      const glm::vec2 q = p + lane.dir * 6.0f;
      // In each group of three lamps the first gets a bin, the second nothing and the third a
      // bench. The spot is tested again because it is 6 further on and may be too near a stop even
      // when the lamp is not.
      if (lamps % 3 == 0 && !near_any(q, clear, 16.0f)) {
        auto& bench = scene.create(n + "Bench", &root);
        bench.set_position(at(q));
        bench.set_rotation(yaw_rotation(content::yaw_of(-right)));
        // One box covers seat and back, 1.8 wide and 0.54 deep. It takes the bench's rotation
        // because, unlike a square post, it would otherwise stick out across the sidewalk on some
        // roads.
        solid_post(physics, q, 0.9f, 0.95f, bench.rotation(), 0.27f);
        mesh(scene, &bench, n + "BenchSeat", MeshShape::Box, {1.8f, 0.08f, 0.5f}, {0, 0.46f, 0},
             {0.55f, 0.38f, 0.22f, 1.0f}, "wood");
        mesh(scene, &bench, n + "BenchBack", MeshShape::Box, {1.8f, 0.45f, 0.06f},
             {0, 0.78f, -0.24f}, {0.55f, 0.38f, 0.22f, 1.0f}, "wood");
        for (int e = -1; e <= 1; e += 2)
          mesh(scene, &bench, n + "BenchFoot" + std::to_string(e + 1), MeshShape::Box,
               {0.08f, 0.46f, 0.45f}, {e * 0.8f, 0.23f, 0}, {0.2f, 0.2f, 0.22f, 1.0f});
      } else if (lamps % 3 == 1 && !near_any(q, clear, 16.0f)) {
        mesh(scene, &root, n + "Bin", MeshShape::Cylinder, {0.5f, 0.9f, 0.5f}, at(q, 0.45f),
             {0.2f, 0.38f, 0.25f, 1.0f});
        solid_post(physics, q, 0.25f, 0.9f);
      }
    }
    // A stop line across the arriving half of the road.
    const glm::vec2 b = graph.nodes()[static_cast<std::size_t>(lane.to)];
    // The line lies just outside the crossing square, on the right half of the road. With a half
    // width of 7 its middle is 7.6 before the node and 3.5 to the right, and its width of 6.6
    // leaves 0.2 free at the centre line and at the kerb.
    const glm::vec2 stop_at = b - lane.dir * (half + 0.6f) + right * (half * 0.5f);
    ground_quad(scene, &root, "StopLine" + std::to_string(i), stop_at, lane.dir, 0.45f, half - 0.4f,
                0.018f, {0.95f, 0.95f, 0.92f, 1.0f}, "");
  }

  // Trees: along the edges of the built blocks, and dotted over the open
  // lawns off the roads.
  int trees = 0;
  // Measures from the nearest point of each road's centre line; the clamp keeps that point between
  // the two nodes. One direction per road is enough, as both share the line. With a half width of
  // 7, a sidewalk of 4 and a margin of 2.2, points closer than 13.2 are refused.
  auto on_road = [&](glm::vec2 p, float margin) {
    for (std::size_t i = 0; i < graph.lanes().size(); i += 2) {
      const auto& lane = graph.lanes()[i];
      const glm::vec2 a = graph.nodes()[static_cast<std::size_t>(lane.from)];
      const float t = std::clamp(glm::dot(p - a, lane.dir), 0.0f, lane.length);
      if (glm::distance(p, a + lane.dir * t) < half + walk + margin) return true;
    }
    return false;
  };
  // The margin widens the buildings only; plazas are tested at their plain outline.
  auto in_building = [&](glm::vec2 p, float margin) {
    for (const auto& block : content.city.blocks)
      for (const auto& bd : block.buildings)
        if (p.x > bd.area.min.x - margin && p.x < bd.area.max.x + margin &&
            p.y > bd.area.min.y - margin && p.y < bd.area.max.y + margin)
          return true;
    for (const auto& plaza : content.city.plazas)
      if (plaza.area.contains(p)) return true;
    return false;
  };
  const content::Rect2& g = content.city.ground;
  const content::Rect2 edge = city_edge(content.city);
  for (float x = g.min.x + 6.0f; x < g.max.x - 4.0f; x += 15.0f)
    for (float z = g.min.y + 8.0f; z < g.max.y - 4.0f; z += 15.0f) {
      // The seed comes from the grid point, so a tree's look and shift do not depend on how many
      // trees were planted before it.
      const unsigned seed = look_seed(std::to_string(static_cast<int>(x)) + "," +
                                      std::to_string(static_cast<int>(z)));
      // Shifts the tree by -3 to 3 on each axis to break up the grid. The loops stop 4 short of
      // the far edges and start at least 6 in, so a shifted tree is still on the ground.
      const glm::vec2 p{x + static_cast<float>(seed % 7) - 3.0f,
                        z + static_cast<float>((seed >> 8) % 7) - 3.0f};
      if (on_road(p, 2.2f) || in_building(p, 2.0f) || near_any(p, clear, 18.0f)) continue;
      // Keeps crowns and trunks out of the hedge. Just one coordinate is compared with each side,
      // so the free strip runs on past the corners, while trees further out on the lawns beyond
      // are kept.
      const bool at_hedge =
          std::fabs(p.x - edge.min.x) < 3.0f || std::fabs(p.x - edge.max.x) < 3.0f ||
          std::fabs(p.y - edge.max.y) < 3.0f || std::fabs(p.y - edge.min.y) < 3.0f;
      if (at_hedge) continue;
      tree(scene, physics, root, "Tree" + std::to_string(++trees), p, seed);
    }
}

}  // namespace

// Finds the rectangle around whatever the city has built or paved, which build_city_edge walls in
// and the tree planting keeps clear of. It grows by taking in one area after another and is
// trimmed to the ground at the end.
content::Rect2 city_edge(const content::City& city) {
  const content::Roads& roads = city.roads;
  // From a node to the outer side of its sidewalk corners. A node at x = 100 with a half width of
  // 7 and a sidewalk of 4 reaches 111, and 114 once the lawn is added.
  const float reach = roads.half_width() + roads.sidewalk_width;
  // Starts inside out, so the first area taken sets all four sides. If nothing is taken it stays
  // that way, which is what the test of min against max below detects.
  content::Rect2 r{glm::vec2(1e9f), glm::vec2(-1e9f)};
  auto take = [&r](glm::vec2 lo, glm::vec2 hi) {
    r.min = glm::min(r.min, lo);
    r.max = glm::max(r.max, hi);
  };
  for (const auto& n : roads.nodes) take(n.position - reach, n.position + reach);
  for (const auto& b : city.blocks) take(b.area.min, b.area.max);
  // A plaza from one side of the ground to the other (the harbour
  // promenade) is crossed by the hedge, not walled round.
  for (const auto& p : city.plazas)
    if (p.area.min.x > city.ground.min.x || p.area.max.x < city.ground.max.x)
      take(p.area.min, p.area.max);
  // A station counts as a single point, its origin, and not with its volume.
  for (const auto& fs : city.fuel_stations) take(xz(fs.pose.position), xz(fs.pose.position));
  if (r.min.x > r.max.x) return city.ground;
  // A few metres of lawn between the last sidewalk and the hedge.
  r.min -= 3.0f;
  r.max += 3.0f;
  // Inside the ground, room for the hedge itself.
  r.min = glm::max(r.min, city.ground.min + kCityEdgeThickness);
  // The hedge is laid outside this rectangle, so holding it one thickness in from the ground's
  // border keeps the hedge's outer face on the ground.
  r.max = glm::min(r.max, city.ground.max - kCityEdgeThickness);
  return r;
}

// Gives the platform's rectangle, stored in the stop's own frame, as a quad on the map. The
// corners are moved one at a time, so the shape stays true at any yaw, where a rectangle of min
// and max could only lie square to the axes.
WalkableQuad stop_platform(const content::StopTemplate& stop, const content::Pose& pose) {
  WalkableQuad q;
  const content::Rect2& r = stop.platform;
  const glm::vec2 local[4] = {r.min, {r.max.x, r.min.y}, r.max, {r.min.x, r.max.y}};
  for (int i = 0; i < 4; ++i) q.corners[i] = content::to_map(pose, local[i]);
  return q;
}

CityParts build_city(engine::Scene& scene, const content::Content& content) {
  CityParts parts;
  auto& physics = scene.service<engine::PhysicsWorld>();
  // Comes before the builders because they put awnings, light poles and tree crowns on the sight
  // layer. The scene must already have its PhysicsWorld service at this point.
  vehicle::make_sight_layer(physics);
  build_ground_and_water(scene, content.city, physics);
  // Fills parts.walkable with the sidewalks; build_blocks then adds the plazas. Platforms from
  // stop_platform are not added here.
  build_roads(scene, content, parts);
  build_blocks(scene, content.city, physics, parts);
  build_walls(scene, content.city, physics);
  build_fuel_stations(scene, content.city);
  build_traffic_lights(scene, content);
  build_decor(scene, content.city, parts);
  build_street_furniture(scene, content, physics);
  return parts;
}

}  // namespace scenes
