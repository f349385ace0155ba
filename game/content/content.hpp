#pragma once
// The game's content as plain data: the city, the six buses, the stop
// templates and the fifteen levels, read from the JSON files in content/.
// Nothing here knows the engine; game/scenes turns it into scene objects.
//
// Units are metres and degrees. The ground is the plane y = 0; positions on
// the map are (x, z) pairs, poses carry a yaw about +y where yaw 0 faces +z
// and yaw 90 faces +x.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace content {

inline constexpr int kBusCount = 6;
inline constexpr int kLevelCount = 15;
inline constexpr int kSpotsPerStop = 5;

struct Pose {
  glm::vec3 position{0.0f};
  float yaw = 0.0f;    // degrees about +y
  float pitch = 0.0f;  // degrees, positive looks down (cameras only)
};

struct Rect2 {
  glm::vec2 min{0.0f};
  glm::vec2 max{0.0f};
  glm::vec2 center() const { return (min + max) * 0.5f; }
  glm::vec2 size() const { return max - min; }
  bool contains(glm::vec2 p) const {
    return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y;
  }
  bool overlaps(const Rect2& o) const {
    return min.x < o.max.x && o.min.x < max.x && min.y < o.max.y && o.min.y < max.y;
  }
};

// --- the city ----------------------------------------------------------------

struct RoadNode {
  std::string id;
  glm::vec2 position{0.0f};
};

// A two-way road between two intersections.
struct RoadEdge {
  std::string from;
  std::string to;
};

struct Roads {
  float lane_width = 4.0f;
  int lanes_per_direction = 2;
  float sidewalk_width = 4.0f;
  float speed_limit = 13.0f;  // m/s, for traffic and the driver
  std::vector<RoadNode> nodes;
  std::vector<RoadEdge> edges;

  float half_width() const { return lane_width * static_cast<float>(lanes_per_direction); }
  // Distance of the kerb-side lane's centre from the road's centre line.
  float kerb_lane_offset() const {
    return lane_width * (static_cast<float>(lanes_per_direction) - 0.5f);
  }
};

struct Building {
  Rect2 area;
  float height = 10.0f;
  glm::vec3 color{0.7f};
};

struct Block {
  std::string name;
  Rect2 area;
  std::vector<Building> buildings;
};

struct Plaza {
  std::string name;
  Rect2 area;
};

struct Water {
  std::string name;
  Rect2 area;
  float surface = -1.5f;  // height of the water surface
  float floor = -8.0f;    // height of the basin floor
};

// A low wall (the quay's edge, say): a straight run on the ground.
struct Wall {
  glm::vec2 from{0.0f};
  glm::vec2 to{0.0f};
  float height = 1.0f;
  float thickness = 0.6f;
};

struct FuelStation {
  std::string name;
  Pose pose;  // in the kerb-side lane, facing the driving direction
  glm::vec3 volume{4.5f, 4.0f, 24.0f};
};

// A group of eight light sets at an intersection.
struct TrafficLightGroup {
  std::string name;
  std::string node;
  int initial_set = 0;  // the set shown before the cycle's first step
};

enum class WalkMode { Idle, Free, Destination };

struct Walker {
  std::string name;
  std::string tag;  // "Pedestrain" or "FemalePedestrain"
  Pose pose;
  WalkMode mode = WalkMode::Idle;
  glm::vec3 goal{0.0f};
};

struct ParkingMarker {
  Pose pose;
  glm::vec2 size{3.0f, 6.0f};
  float scroll_speed = 0.5f;
};

struct SkyDome {
  float radius = 450.0f;
  float speed = 0.01f;
  glm::vec3 color{0.55f, 0.72f, 0.92f};
};

struct TrafficSettings {
  int cars = 8;
  float spawn_radius = 120.0f;
  float despawn_radius = 170.0f;
};

struct Look {
  bool fog = true;
  glm::vec3 fog_color{0.72f, 0.8f, 0.88f};
  float fog_start = 80.0f;
  float fog_end = 420.0f;
};

struct City {
  std::string name;
  Rect2 ground;
  Roads roads;
  std::vector<Block> blocks;
  std::vector<Plaza> plazas;
  std::vector<Water> water;
  std::vector<Wall> walls;
  std::vector<FuelStation> fuel_stations;
  std::vector<TrafficLightGroup> traffic_lights;
  std::vector<Walker> walkers;
  std::vector<ParkingMarker> parking_markers;
  SkyDome sky_dome;
  TrafficSettings traffic;
  Look look;
};

// --- buses ---------------------------------------------------------------------

struct Driving {
  float mass = 9000.0f;           // kg
  float engine_force = 18000.0f;  // N, per driven wheel
  float brake_force = 600.0f;     // per wheel, in the vehicle's brake units
  float max_steer = 32.0f;        // degrees
  float top_speed = 22.0f;        // m/s
  float wheelbase = 6.0f;         // m
  float track = 2.1f;             // m
  float wheel_radius = 0.5f;      // m
  float suspension_stiffness = 40.0f;
  float friction_slip = 2.0f;
};

// The three bars of the garage's stats panel, 0 to 1.
struct Stats {
  float speed = 0.5f;
  float handling = 0.5f;
  float brakes = 0.5f;
};

// The body kinds of the fleet: each has its own shape of body, windows,
// doors and roof.
inline constexpr const char* kBusKinds[] = {"midi",          "city",  "long",
                                            "double_decker", "coach", "electric"};

// How a bus is painted and built. Every colour but the body's may be left
// out: the roof takes the body's, the skirt a darker body, the accent the
// stripe's.
struct BusLook {
  glm::vec3 body{0.9f, 0.2f, 0.15f};
  glm::vec3 stripe{1.0f};
  glm::vec3 windows{0.15f, 0.2f, 0.25f};
  std::string style = "city";  // older data's hint: "coach" reads as the coach kind
  std::string kind = "city";   // one of kBusKinds
  glm::vec3 roof{0.9f, 0.2f, 0.15f};
  glm::vec3 skirt{0.45f, 0.1f, 0.08f};
  glm::vec3 accent{1.0f};
  // The livery's stripes: "band" (one along the waist), "double" (two),
  // "sweep" (rising towards the back) or "none".
  std::string stripes = "band";
};

struct Headlight {
  glm::vec3 color{1.0f, 0.95f, 0.8f};
  float range = 30.0f;
  float intensity = 1.5f;
};

struct Doors {
  int count = 2;
  float width = 1.2f;         // m
  float open_seconds = 0.8f;  // time for a panel to slide open or shut
  float slide = 0.9f;         // how far a panel slides, m
};

struct Bus {
  std::string name;   // "KivBus1" .. "KivBus6"
  std::string title;  // shown in the garage
  int price = 0;
  int seats = 8;
  glm::vec3 size{2.5f, 3.1f, 12.0f};  // width, height, length
  Driving driving;
  Stats stats;
  BusLook look;
  Headlight headlight;
  float guide_arrow_height = 4.0f;
  Doors doors;
};

// --- stop templates ----------------------------------------------------------------

// Every position of a stop template is in the stop's own frame: the origin is
// the centre of the bay in the kerb-side lane, +z the driving direction, +x
// the kerb.
struct StopTemplate {
  std::string name;  // "StopA", "StopB", "NewStopD", "NewStopE", "NewStopF"
  glm::vec3 volume_center{0.0f, 2.0f, 0.0f};
  glm::vec3 volume_size{4.5f, 4.0f, 26.0f};
  glm::vec3 shelter_center{10.0f, 0.0f, 0.0f};
  glm::vec3 shelter_size{2.4f, 2.8f, 6.0f};
  glm::vec3 roof_color{0.2f, 0.45f, 0.8f};
  Rect2 platform;                    // walkable (x, z) area beside the bay
  std::array<Pose, kBusCount> bays;  // "BusPos1" .. "BusPos6"
  Pose camera;                       // "CameraPosition"
};

// --- levels -------------------------------------------------------------------------

struct LevelStop {
  std::string template_name;
  Pose placeholder;
  // Standing spots for alighting passengers, in the placeholder's frame.
  std::array<glm::vec3, kSpotsPerStop> spots{};
  float timer = 6.0f;  // dwell time after the doors open, s

  std::string instance_name() const { return template_name + "(Clone)"; }
};

struct Passenger {
  std::string name;
  bool female = false;
  Pose waiting;
  // As written in the file; levels whose passengers the route set-up assigns
  // may leave them out.
  std::string pickStop;
  std::string dropStop;
};

struct Level {
  int index = 0;     // 0-based
  std::string file;  // "levels/level01.json"
  std::string title;
  std::string objective;
  Pose start;
  int minutes = 3;
  int seconds = 0;
  int fair = 0;
  std::string last_stop;
  int traffic_cars = 0;
  bool night = false;  // street lamps, lit windows and headlights' weather
  float rain = 0.0f;   // 0 dry, 1 a downpour: falling rain, a wet road, wipers and less grip
  std::vector<LevelStop> stops;
  std::vector<Passenger> passengers;
  std::vector<Walker> walkers;
};

struct Content {
  City city;
  std::vector<Bus> buses;
  std::vector<StopTemplate> stops;
  std::vector<Level> levels;

  const StopTemplate* find_stop(const std::string& name) const;
  const Bus* find_bus(const std::string& name) const;
};

}  // namespace content
