#include "game/scenes/city.hpp"

#include <cmath>
#include <string>
#include <vector>

#include "engine/physics/physics.hpp"
#include "game/content/road_graph.hpp"
#include "game/scenery/dome_texture_movement.hpp"
#include "game/scenery/parking_point.hpp"
#include "game/scenery/traffic_light_system.hpp"
#include "game/scenes/build_kit.hpp"
#include "game/scenes/templates.hpp"
#include "packages/minimap/minimap.hpp"

namespace scenes {
namespace {

using engine::MeshShape;

const glm::vec4 kRoad{0.32f, 0.33f, 0.35f, 1.0f};
const glm::vec4 kSidewalk{0.78f, 0.76f, 0.72f, 1.0f};
const glm::vec4 kGrass{0.42f, 0.62f, 0.33f, 1.0f};

glm::vec3 at(glm::vec2 xz, float y = 0.0f) {
  return {xz.x, y, xz.y};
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

void build_roads(engine::Scene& scene, const content::Content& content, CityParts& parts) {
  const content::Roads& roads = content.city.roads;
  const content::RoadGraph graph(roads);
  const float half = roads.half_width();
  const float walk = roads.sidewalk_width;
  auto& root = scene.create("Roads");
  // One road surface per road between the intersection squares.
  for (std::size_t i = 0; i < graph.lanes().size(); i += 2) {
    const auto& lane = graph.lanes()[i];
    const glm::vec2 a = graph.nodes()[lane.from], b = graph.nodes()[lane.to];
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
    const glm::vec2 right{lane.dir.y, -lane.dir.x};
    const float inner = lane.length - 2.0f * half;
    if (inner <= 0.0f) continue;
    const glm::vec2 c = (a + b) * 0.5f + right * (half + walk * 0.5f);
    ground_quad(scene, &root, "Sidewalk" + std::to_string(i), c, lane.dir, inner, walk, 0.02f,
                kSidewalk, "sidewalk");
    parts.walkable.push_back(quad_of(c, lane.dir, inner, walk));
  }
  // Intersections: a square of road and a sidewalk corner at each of its corners.
  for (std::size_t n = 0; n < graph.nodes().size(); ++n) {
    const glm::vec2 p = graph.nodes()[n];
    ground_quad(scene, &root, "Crossing" + graph.node_ids()[n], p, {0, 1}, 2.0f * half, 2.0f * half,
                0.012f, kRoad, "crossing");
    for (int sx = -1; sx <= 1; sx += 2)
      for (int sz = -1; sz <= 1; sz += 2) {
        const glm::vec2 c = p + glm::vec2(sx, sz) * (half + walk * 0.5f);
        if (!content.city.ground.contains(c)) continue;
        ground_quad(scene, &root,
                    "Corner" + graph.node_ids()[n] + std::to_string((sx + 1) + (sz + 1) / 2), c,
                    {0, 1}, walk, walk, 0.02f, kSidewalk, "sidewalk");
        parts.walkable.push_back(quad_of(c, {0, 1}, walk, walk));
      }
  }
}

void build_blocks(engine::Scene& scene, const content::City& city, engine::PhysicsWorld& physics,
                  CityParts& parts) {
  auto& root = scene.create("Blocks");
  for (const auto& block : city.blocks) {
    auto& b =
        ground_quad(scene, &root, block.name, block.area.center(), {0, 1}, block.area.size().y,
                    block.area.size().x, 0.015f, block.buildings.empty() ? kSidewalk : kGrass,
                    block.buildings.empty() ? "sidewalk" : "grass");
    int k = 0;
    for (const auto& bd : block.buildings) {
      const glm::vec2 c = bd.area.center(), s = bd.area.size();
      auto& house = mesh(scene, &b, block.name + "Building" + std::to_string(++k), MeshShape::Box,
                         {s.x, bd.height, s.y}, {0, 0, 0}, rgba(bd.color), "building");
      house.set_position(at(c, bd.height * 0.5f));
      house.set_rotation(glm::quat(1, 0, 0, 0));
      mesh(scene, &house, house.name() + "Roof", MeshShape::Box, {s.x + 0.4f, 0.4f, s.y + 0.4f},
           {0, bd.height * 0.5f + 0.2f, 0}, {0.45f, 0.42f, 0.4f, 1.0f}, "roof");
      physics.add_static_box(at(c, bd.height * 0.5f), {s.x * 0.5f, bd.height * 0.5f, s.y * 0.5f});
    }
  }
  for (const auto& plaza : city.plazas) {
    ground_quad(scene, &root, plaza.name, plaza.area.center(), {0, 1}, plaza.area.size().y,
                plaza.area.size().x, 0.018f, {0.8f, 0.74f, 0.66f, 1.0f}, "sidewalk");
    parts.walkable.push_back(quad_of(plaza.area));
  }
}

void build_ground_and_water(engine::Scene& scene, const content::City& city,
                            engine::PhysicsWorld& physics) {
  const content::Rect2& g = city.ground;
  const glm::vec2 c = g.center(), s = g.size();
  ground_quad(scene, nullptr, "Ground", c, {0, 1}, s.y + 200.0f, s.x + 200.0f, 0.0f, kGrass,
              "grass");
  engine::StaticOptions ground;
  ground.layer = engine::kGroundLayer;
  physics.add_static_box(at(c, -0.5f), {s.x * 0.5f, 0.5f, s.y * 0.5f}, glm::quat(1, 0, 0, 0),
                         ground);
  // Low walls keep the bus in the city on three sides; the harbour side is open.
  const float wall_h = 2.0f;
  physics.add_static_box({g.min.x - 0.5f, wall_h * 0.5f, c.y}, {0.5f, wall_h * 0.5f, s.y * 0.5f});
  physics.add_static_box({g.max.x + 0.5f, wall_h * 0.5f, c.y}, {0.5f, wall_h * 0.5f, s.y * 0.5f});
  physics.add_static_box({c.x, wall_h * 0.5f, g.max.y + 0.5f}, {s.x * 0.5f, wall_h * 0.5f, 0.5f});
  auto& walls = scene.create("CityWalls");
  mesh(scene, &walls, "WallWest", MeshShape::Box, {1, wall_h, s.y},
       {g.min.x - 0.5f, wall_h * 0.5f, c.y}, {0.6f, 0.58f, 0.55f, 1.0f});
  mesh(scene, &walls, "WallEast", MeshShape::Box, {1, wall_h, s.y},
       {g.max.x + 0.5f, wall_h * 0.5f, c.y}, {0.6f, 0.58f, 0.55f, 1.0f});
  mesh(scene, &walls, "WallNorth", MeshShape::Box, {s.x, wall_h, 1},
       {c.x, wall_h * 0.5f, g.max.y + 0.5f}, {0.6f, 0.58f, 0.55f, 1.0f});

  for (const auto& w : city.water) {
    const glm::vec2 wc = w.area.center(), ws = w.area.size();
    physics.add_static_box(at(wc, w.floor - 0.5f), {ws.x * 0.5f, 0.5f, ws.y * 0.5f},
                           glm::quat(1, 0, 0, 0), ground);
    auto& water = ground_quad(scene, nullptr, w.name, wc, {0, 1}, ws.y, ws.x, w.surface,
                              {0.15f, 0.4f, 0.6f, 0.85f}, "water");
    water.set_tag("Water");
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
    const glm::vec2 d = w.to - w.from;
    const float length = glm::length(d);
    const glm::vec2 c = (w.from + w.to) * 0.5f;
    const glm::quat r = yaw_rotation(content::yaw_of(d / length));
    physics.add_static_box(at(c, w.height * 0.5f),
                           {w.thickness * 0.5f, w.height * 0.5f, length * 0.5f}, r);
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
    auto& zone = station.add_component<engine::BoxCollider>();
    zone.is_trigger = true;
    zone.size = fs.volume;
    zone.center = {0, fs.volume.y * 0.5f, 0};
    // Pumps on the sidewalk, a canopy over the lane.
    for (int k = -1; k <= 1; k += 2)
      mesh(scene, &station, fs.name + (k < 0 ? "PumpA" : "PumpB"), MeshShape::Box,
           {0.8f, 1.8f, 0.6f}, {3.2f, 0.9f, k * 4.0f}, {0.85f, 0.15f, 0.15f, 1.0f});
    mesh(scene, &station, fs.name + "Canopy", MeshShape::Box, {8.0f, 0.4f, 16.0f}, {1.5f, 5.6f, 0},
         {0.95f, 0.95f, 0.95f, 1.0f}, "roof");
    for (int k = -1; k <= 1; k += 2)
      mesh(scene, &station, fs.name + (k < 0 ? "PillarA" : "PillarB"), MeshShape::Cylinder,
           {0.3f, 5.4f, 0.3f}, {3.6f, 2.7f, k * 7.0f}, {0.8f, 0.8f, 0.82f, 1.0f});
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
    if (node < 0) continue;
    const glm::vec2 p = graph.nodes()[static_cast<std::size_t>(node)];
    auto& root = scene.create(group.name);
    root.set_position(at(p));
    auto& cycle = root.add_component<TrafficLightSystem>();

    struct Head {
      glm::vec2 corner;  // from the crossing's centre
      glm::vec2 facing;  // toward the traffic it governs
      bool along_z;
    };
    std::vector<Head> heads;
    for (const auto& lane : graph.lanes()) {
      if (lane.to != node) continue;
      const glm::vec2 right{lane.dir.y, -lane.dir.x};
      heads.push_back({(right - lane.dir) * (half + 1.0f), -lane.dir,
                       std::fabs(lane.dir.y) > std::fabs(lane.dir.x)});
    }
    // A lamp on the front face of head h: 0 red, 1 amber, 2 green.
    auto lamp_at = [&](const Head& h, int which, float proud) {
      const glm::vec2 front = h.corner + h.facing * (head_size.z * 0.5f + proud);
      return at(front, head_y + lamp_step * static_cast<float>(1 - which));
    };
    for (std::size_t k = 0; k < heads.size(); ++k) {
      const Head& h = heads[k];
      const std::string n = group.name + "Head" + std::to_string(k);
      auto& pole = mesh(scene, &root, n + "Pole", MeshShape::Cylinder, {0.15f, head_y, 0.15f},
                        at(h.corner - h.facing * 0.05f, head_y * 0.5f), {0.2f, 0.2f, 0.22f, 1.0f});
      // The camera keeps its view of the bus clear of the pole and its head.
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
      const bool z_go = (set / 2) % 2 == 0;
      const bool amber = set % 2 == 1;
      for (std::size_t k = 0; k < heads.size(); ++k) {
        const Head& h = heads[k];
        const int which = h.along_z != z_go ? 0 : amber ? 1 : 2;
        auto& on = mesh(scene, &lights, lights.name() + "Lamp" + std::to_string(k), MeshShape::Box,
                        lamp, lamp_at(heads[k], which, 0.045f), lit[which]);
        on.set_local_rotation(yaw_rotation(content::yaw_of(h.facing)));
        on.get_component<engine::MeshRenderer>()->material.emissive = 1.0f;
      }
      lights.set_active(set == group.initial_set);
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
    marker.add_component<ParkingPoint>().scrollSpeed = m.scroll_speed;
  }
  auto& dome =
      mesh(scene, nullptr, "SkyDome", MeshShape::Sphere, glm::vec3(city.sky_dome.radius * 2.0f),
           {0, 0, 0}, rgba(city.sky_dome.color), "sky");
  auto* rend = dome.get_component<engine::MeshRenderer>();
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

}  // namespace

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
  vehicle::make_sight_layer(physics);
  build_ground_and_water(scene, content.city, physics);
  build_roads(scene, content, parts);
  build_blocks(scene, content.city, physics, parts);
  build_walls(scene, content.city, physics);
  build_fuel_stations(scene, content.city);
  build_traffic_lights(scene, content);
  build_decor(scene, content.city, parts);
  return parts;
}

}  // namespace scenes
