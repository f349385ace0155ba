#pragma once
// The driving half of the automated driver: follows a route over the road
// graph to a stopping point with pure-pursuit steering and a speed profile
// that slows for corners, for whatever stands in the lane ahead and for the
// stopping point itself. Its output is what a player's hands would give.

#include <functional>
#include <optional>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/game_object.hpp"
#include "engine/core/input.hpp"
#include "engine/physics/physics_world.hpp"
#include "game/content/road_graph.hpp"

namespace driver {

class Pilot {
 public:
  struct Vehicle {
    glm::vec2 position{0.0f};  // map (x, z)
    float yaw = 0.0f;          // degrees
    float speed = 0.0f;        // forward, m/s
    float length = 12.0f;
    float width = 2.5f;
    float wheelbase = 6.0f;
    float max_steer = 34.0f;  // degrees at walking pace
    float top_speed = 20.0f;
  };

  explicit Pilot(const content::RoadGraph& graph) : graph_(&graph) {}

  // How far before the stopping point the bus comes to rest (metres); a stop
  // or a station takes the bus from there.
  static constexpr float kStopShort = 5.0f;

  // Whether the lights at a node hold traffic arriving along `dir` (a map
  // direction); amber counts as stop while there is room to stop.
  enum class Light { None, Green, Amber, Red };
  std::function<Light(int node, glm::vec2 dir)> lights;
  // Seconds before the lights at a node turn red for traffic along `dir`, as
  // a driver who watched them change judges it (0 when red already); unset,
  // or negative: no idea, and a green is taken to stay green. Asked for the
  // crossing road's way, it says when the bus's own red ends.
  std::function<float(int node, glm::vec2 dir)> red_in;

  // Running late: a green is taken to hold (no slowing for a red that may
  // come), and an amber is stopped for only when that is gentle.
  bool hurry = false;

  // What stands in the lane ahead: the free distance (metres from the front
  // bumper, a large number when clear) and how fast it moves along the
  // bus's way (m/s; 0 for something standing or crossing).
  struct Obstacle {
    float distance = 1e9f;
    float speed = 0.0f;
  };

  // Plans from where the bus is to a point in the kerb lane; false when no
  // route exists.
  bool plan(const Vehicle& v, const content::RoadGraph::Place& goal);
  bool has_route() const { return !points_.empty(); }
  void clear() { points_.clear(); }
  // Metres left to the stopping point along the route.
  float remaining() const { return std::max(0.0f, goal_s_ - s_); }
  float route_length() const { return goal_s_; }
  // Off the route by more than this: plan again.
  bool lost(const Vehicle& v) const;

  // The controls for this frame. `obstacle` is the free distance ahead in
  // the lane (metres), or a large number when it is clear.
  engine::DriveAxes drive(const Vehicle& v, float obstacle, float cruise);
  engine::DriveAxes drive(const Vehicle& v, Obstacle obstacle, float cruise);

  // Where a body at `centre` (map x, z) stands on the route ahead: metres
  // from the bus's front to the body's centre along the route, when it is
  // within `half_width` plus the bus's half width of the route's line, within
  // `look`.
  std::optional<float> on_route_ahead(const Vehicle& v, glm::vec2 centre, float half_width,
                                      float look) const;
  // Metres from the bus's centre to the next turn to the left (across the
  // lane of traffic beside the bus), when there is one within `within`.
  std::optional<float> left_turn_within(float within) const;
  // The route's direction at a distance ahead of the bus's front.
  glm::vec2 direction_ahead(const Vehicle& v, float ahead) const;

  // Whether the last drive() held the bus for a light ahead.
  bool held_by_light() const { return held_by_light_; }
  // What set the last drive()'s speed (for the trace).
  const char* limited_by() const { return limited_by_; }

  // Drive length of a route from the bus to a goal, without keeping it.
  std::optional<float> distance_to(const Vehicle& v, const content::RoadGraph::Place& goal) const;
  std::optional<content::RoadGraph::Place> place_of(const Vehicle& v) const;

 private:
  struct Corner {
    float s;
    float angle;  // degrees turned
    bool left;
  };
  struct StopLine {
    float s;  // where the bus's front must halt
    int node;
    glm::vec2 dir;
  };
  std::vector<StopLine> lines_;
  glm::vec2 at(float s) const;

  const content::RoadGraph* graph_;
  std::vector<glm::vec2> points_;
  std::vector<float> cumulative_;
  std::vector<Corner> corners_;
  float s_ = 0.0f;
  float goal_s_ = 0.0f;
  bool held_by_light_ = false;
  const char* limited_by_ = "";
};

// The free distance ahead of the bus in its lane: other moving bodies in a
// corridor in front of it.
float free_distance_ahead(engine::PhysicsWorld& physics, const engine::GameObject& bus,
                          float bus_length, float look);
// The nearest moving body ahead: in a short corridor straight in front of
// the bus, and, with a route, along the route's line up to `look` metres.
Pilot::Obstacle obstacle_ahead(engine::PhysicsWorld& physics, const engine::GameObject& bus,
                               const Pilot& pilot, const Pilot::Vehicle& v, float look);

}  // namespace driver
