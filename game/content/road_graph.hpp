#pragma once
// The road network as directed lanes: every two-way road gives one lane each
// way, running along the kerb side of its half of the road. Traffic, the
// content checks and the automated driver all route over it.

#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "game/content/content.hpp"

namespace content {

class RoadGraph {
 public:
  struct Lane {
    int from = 0;  // node indices
    int to = 0;
    int reverse = -1;       // the lane of the same road the other way
    glm::vec2 start{0.0f};  // kerb-side lane centre at the `from` node's centre
    glm::vec2 end{0.0f};
    glm::vec2 dir{0.0f, 1.0f};
    float length = 0.0f;
    float yaw = 0.0f;  // degrees, as in Pose
  };
  // A point on a lane.
  struct Place {
    int lane = -1;
    float along = 0.0f;    // metres from the lane's start
    float lateral = 0.0f;  // metres right of the road's centre line
  };
  struct Route {
    std::vector<int> lanes;  // first is the lane of the start place
    float length = 0.0f;
  };

  RoadGraph() = default;
  // Edges naming unknown nodes are left out; the content checks report them.
  explicit RoadGraph(const Roads& roads);

  const std::vector<Lane>& lanes() const { return lanes_; }
  const std::vector<glm::vec2>& nodes() const { return nodes_; }
  const std::vector<std::string>& node_ids() const { return ids_; }
  int node_index(const std::string& id) const;
  // Lanes leaving a node.
  const std::vector<int>& out_lanes(int node) const { return out_[node]; }
  // Lanes arriving at a node.
  const std::vector<int>& in_lanes(int node) const { return in_[node]; }
  float kerb_offset() const { return kerb_offset_; }
  float half_width() const { return half_width_; }

  glm::vec2 point(int lane, float along) const;
  // The lane whose half of the road holds p while heading within
  // max_heading_error degrees of yaw; nullopt when p is on no road that way.
  std::optional<Place> locate(glm::vec2 p, float yaw, float max_heading_error = 30.0f) const;
  // The nearest lane point regardless of heading.
  Place nearest(glm::vec2 p) const;
  // Shortest drive from one place to another without turning round on a
  // road; each turn at an intersection costs `turn_penalty` metres extra.
  std::optional<Route> route(const Place& from, const Place& to, float turn_penalty = 15.0f) const;
  // Where a vehicle at p heading yaw joins the network: its own lane when it
  // is on a road that way, else the nearest lane heading within 75 degrees of
  // it (a bus pushed onto a pavement still has a way on); nullopt when no
  // lane heads anywhere near its way.
  std::optional<Place> place_for(glm::vec2 p, float yaw) const;
  // A route as the line a vehicle drives: from `start` through the corner of
  // every turn to the goal's point on its lane.
  std::vector<glm::vec2> path(const Route& route, glm::vec2 start, const Place& goal) const;
  // Every node can reach every other node.
  bool strongly_connected() const;

 private:
  std::vector<glm::vec2> nodes_;
  std::vector<std::string> ids_;
  std::vector<Lane> lanes_;
  std::vector<std::vector<int>> out_;
  std::vector<std::vector<int>> in_;
  float kerb_offset_ = 6.0f;
  float half_width_ = 8.0f;
};

// Degrees in (-180, 180].
float wrap_degrees(float degrees);
// Yaw in degrees of a direction on the map.
float yaw_of(glm::vec2 dir);
// Direction on the map of a yaw.
glm::vec2 dir_of(float yaw);
// A point in a pose's frame (x right, z forward) to map coordinates.
glm::vec2 to_map(const Pose& pose, glm::vec2 local);

}  // namespace content
