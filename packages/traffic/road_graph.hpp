#pragma once
// The lanes traffic drives: plain data the scene fills from the city.
//
// Nodes are points on lane centre lines; a lane is a directed straight run
// from one node to another, and a car at a lane's end carries on along any
// lane that starts at that node. Junctions are short connector lanes from
// each arriving lane's end to each leaving lane's start. A lane may end at a
// stop line governed by a signal, which the game's traffic lights switch
// (traffic never depends on game code: it only reads the signal).
// World: y up, metres; speeds in units per second.

#include <functional>
#include <optional>
#include <vector>

#include <glm/glm.hpp>

namespace traffic {

struct RoadNode {
  glm::vec3 position{0.0f};
};

struct Signal {
  bool red = false;
  // When set, asked instead of `red`.
  std::function<bool()> is_red;
  bool red_now() const { return is_red ? is_red() : red; }
};

struct Lane {
  int from = -1;  // node index
  int to = -1;
  float width = 3.5f;
  float speed = 12.0f;  // cruising speed
  int signal = -1;      // -1: no stop line at the lane's end
};

struct LanePoint {
  int lane = -1;
  float s = 0.0f;            // distance along the lane
  glm::vec3 position{0.0f};  // on the centre line
  float distance = 0.0f;     // from the queried point
};

class RoadGraph {
 public:
  std::vector<RoadNode> nodes;
  std::vector<Lane> lanes;
  std::vector<Signal> signals;

  int add_node(const glm::vec3& p);
  int add_lane(int from, int to, float speed = 12.0f, float width = 3.5f, int signal = -1);
  int add_signal();

  float length(int lane) const;
  glm::vec3 direction(int lane) const;  // unit, from -> to
  glm::vec3 point(int lane, float s) const;
  // Lanes starting where `lane` ends.
  const std::vector<int>& next(int lane) const;
  // Nearest centre-line point of any lane (nullopt for an empty graph).
  std::optional<LanePoint> nearest(const glm::vec3& p) const;
  bool valid(int lane) const;
  // Call after editing nodes or lanes in place (adding is noticed anyway).
  void changed() { next_built_ = false; }

  // A grid of two-way streets (right-hand traffic) with connectors at every
  // junction; `spacing` is the distance between junction centres.
  struct GridOptions {
    int columns = 4;  // junctions along x
    int rows = 4;     // junctions along z
    float spacing = 80.0f;
    glm::vec3 origin{0.0f};
    float lane_offset = 1.75f;   // lane centre from the street's centre
    float junction_half = 6.0f;  // lanes stop this far from a junction's centre
    float speed = 12.0f;
    float width = 3.5f;
    bool signals = false;  // two signals per junction: along x, along z
  };
  static RoadGraph grid(const GridOptions& options);
  // The grid's signal for the junction (column, row) and the axis its
  // arriving lanes run along (0 = x, 1 = z); -1 without signals.
  static int grid_signal(const GridOptions& options, int column, int row, int axis);

 private:
  mutable std::vector<std::vector<int>> next_;
  mutable bool next_built_ = false;
  mutable std::size_t built_lanes_ = 0;
  mutable std::size_t built_nodes_ = 0;
  void build_next() const;
};

}  // namespace traffic
