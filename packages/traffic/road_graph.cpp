/*
 * Stores a road network as nodes and directed lanes addressed by index, answers geometric queries
 * on it, and can generate a whole street grid. Lanes are accepted unchecked and stay in the
 * vector; the queries screen them through valid(). Successor lists are derived on demand by
 * build_next() and reused until the graph changes.
 */
#include "packages/traffic/road_graph.hpp"

#include <algorithm>
#include <cmath>

namespace traffic {

namespace {
// next() returns a reference, so its empty answer needs an object that outlives the call.
const std::vector<int> kNone;
}

int RoadGraph::add_node(const glm::vec3& p) {
  nodes.push_back(RoadNode{p});
  return int(nodes.size()) - 1;
}

int RoadGraph::add_lane(int from, int to, float speed, float width, int signal) {
  // Lane lists width before speed, the reverse of the parameters, so the order here matters.
  lanes.push_back(Lane{from, to, width, speed, signal});
  return int(lanes.size()) - 1;
}

int RoadGraph::add_signal() {
  signals.emplace_back();
  return int(signals.size()) - 1;
}

bool RoadGraph::valid(int lane) const {
  if (lane < 0 || lane >= int(lanes.size())) return false;
  const Lane& l = lanes[std::size_t(lane)];
  return l.from >= 0 && l.to >= 0 && l.from < int(nodes.size()) && l.to < int(nodes.size()) &&
         l.from != l.to;
}

float RoadGraph::length(int lane) const {
  if (!valid(lane)) return 0.0f;
  const Lane& l = lanes[std::size_t(lane)];
  return glm::length(nodes[std::size_t(l.to)].position - nodes[std::size_t(l.from)].position);
}

glm::vec3 RoadGraph::direction(int lane) const {
  if (!valid(lane)) return glm::vec3(0, 0, 1);
  const Lane& l = lanes[std::size_t(lane)];
  const glm::vec3 d = nodes[std::size_t(l.to)].position - nodes[std::size_t(l.from)].position;
  const float len = glm::length(d);
  // Two nodes at the same spot give no direction; +z stands in and avoids dividing by zero.
  return len > 0 ? d / len : glm::vec3(0, 0, 1);
}

glm::vec3 RoadGraph::point(int lane, float s) const {
  if (!valid(lane)) return glm::vec3(0.0f);
  const Lane& l = lanes[std::size_t(lane)];
  return nodes[std::size_t(l.from)].position + direction(lane) * std::clamp(s, 0.0f, length(lane));
}

void RoadGraph::build_next() const {
  // Rebuilt whenever lanes or nodes were added since (or changed() was called).
  if (next_built_ && built_lanes_ == lanes.size() && built_nodes_ == nodes.size()) return;
  // Lanes are grouped by start node first, so a lane's successors are simply the group of its end
  // node, without comparing every pair.
  std::vector<std::vector<int>> starting(nodes.size());
  for (int i = 0; i < int(lanes.size()); ++i)
    if (valid(i)) starting[std::size_t(lanes[std::size_t(i)].from)].push_back(i);
  next_.assign(lanes.size(), {});
  for (int i = 0; i < int(lanes.size()); ++i)
    if (valid(i)) next_[std::size_t(i)] = starting[std::size_t(lanes[std::size_t(i)].to)];
  built_lanes_ = lanes.size();
  built_nodes_ = nodes.size();
  next_built_ = true;
}

// An invalid lane inside the range gets an empty list. A later call may rebuild the lists, so do
// not hold the returned reference across changes to the graph.
const std::vector<int>& RoadGraph::next(int lane) const {
  build_next();
  if (lane < 0 || lane >= int(next_.size())) return kNone;
  return next_[std::size_t(lane)];
}

std::optional<LanePoint> RoadGraph::nearest(const glm::vec3& p) const {
  std::optional<LanePoint> best;
  for (int i = 0; i < int(lanes.size()); ++i) {
    if (!valid(i)) continue;
    const glm::vec3 a = nodes[std::size_t(lanes[std::size_t(i)].from)].position;
    const glm::vec3 d = direction(i);
    // Projects p onto the lane and keeps the result between its ends. For a lane from (0, 0, 0) to
    // (10, 0, 0) and p at (12, 0, 3), the dot product 12 becomes 10 and the distance is about 3.6.
    const float s = std::clamp(glm::dot(p - a, d), 0.0f, length(i));
    const glm::vec3 q = a + d * s;
    const float dist = glm::length(p - q);
    // Strictly less, so on a tie the lower lane index wins.
    if (!best || dist < best->distance) best = LanePoint{i, s, q, dist};
  }
  return best;
}

int RoadGraph::grid_signal(const GridOptions& o, int column, int row, int axis) {
  if (!o.signals || column < 0 || row < 0 || column >= o.columns || row >= o.rows) return -1;
  // With 4 columns, junction (1, 2) on axis 1 gives (2 * 4 + 1) * 2 + 1 = 19.
  return (row * o.columns + column) * 2 + (axis ? 1 : 0);
}

RoadGraph RoadGraph::grid(const GridOptions& o) {
  RoadGraph g;
  if (o.columns < 1 || o.rows < 1) return g;
  if (o.signals)
    for (int i = 0; i < o.columns * o.rows * 2; ++i) g.add_signal();
  auto centre = [&](int c, int r) {
    return o.origin + glm::vec3(float(c) * o.spacing, 0.0f, float(r) * o.spacing);
  };
  // Per junction and side (0 +x, 1 -x, 2 +z, 3 -z): the node where arriving
  // traffic stops and the node where leaving traffic starts.
  const glm::vec3 sides[4] = {{1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}};
  std::vector<int> arrive(std::size_t(o.columns * o.rows * 4), -1);
  std::vector<int> leave(std::size_t(o.columns * o.rows * 4), -1);
  auto idx = [&](int c, int r, int side) { return std::size_t((r * o.columns + c) * 4 + side); };
  for (int r = 0; r < o.rows; ++r)
    for (int c = 0; c < o.columns; ++c)
      for (int side = 0; side < 4; ++side) {
        const glm::vec3 out = sides[side];
        // Right of the direction of travel, with +x right of +z.
        const glm::vec3 right_of_leaving(out.z, 0.0f, -out.x);
        const glm::vec3 base = centre(c, r) + out * o.junction_half;
        // For side 0 with the default sizes this node lies 6 along x and -1.75 along z from the
        // centre, and the arriving one at 6 and +1.75.
        leave[idx(c, r, side)] = g.add_node(base + right_of_leaving * o.lane_offset);
        arrive[idx(c, r, side)] = g.add_node(base - right_of_leaving * o.lane_offset);
      }
  // Streets between neighbouring junctions, both ways.
  for (int r = 0; r < o.rows; ++r)
    for (int c = 0; c < o.columns; ++c) {
      if (c + 1 < o.columns) {
        // The signal belongs to the junction the lane runs into, not the one it leaves.
        g.add_lane(leave[idx(c, r, 0)], arrive[idx(c + 1, r, 1)], o.speed, o.width,
                   grid_signal(o, c + 1, r, 0));
        g.add_lane(leave[idx(c + 1, r, 1)], arrive[idx(c, r, 0)], o.speed, o.width,
                   grid_signal(o, c, r, 0));
      }
      if (r + 1 < o.rows) {
        g.add_lane(leave[idx(c, r, 2)], arrive[idx(c, r + 1, 3)], o.speed, o.width,
                   grid_signal(o, c, r + 1, 1));
        g.add_lane(leave[idx(c, r + 1, 3)], arrive[idx(c, r, 2)], o.speed, o.width,
                   grid_signal(o, c, r, 1));
      }
    }
  // Connectors through each junction: every arriving side to every other
  // side that has a street leaving; a dead end turns round.
  for (int r = 0; r < o.rows; ++r)
    for (int c = 0; c < o.columns; ++c) {
      auto has_street = [&](int side) {
        return side == 0   ? c + 1 < o.columns
               : side == 1 ? c > 0
               : side == 2 ? r + 1 < o.rows
                           : r > 0;
      };
      for (int in = 0; in < 4; ++in) {
        // Outer sides have nodes too, but no lane touches them; a 1 by 1 grid ends up with 8 nodes
        // and no lanes.
        if (!has_street(in)) continue;
        // A junction with four streets gets 4 * 3 = 12 connectors, a corner with two streets gets
        // 2.
        int exits = 0;
        for (int out = 0; out < 4; ++out)
          if (out != in && has_street(out)) {
            g.add_lane(arrive[idx(c, r, in)], leave[idx(c, r, out)], o.speed * 0.6f, o.width);
            ++exits;
          }
        if (exits == 0)
          g.add_lane(arrive[idx(c, r, in)], leave[idx(c, r, in)], o.speed * 0.4f, o.width);
      }
    }
  return g;
}

}  // namespace traffic
