/*
 * Turns a list of nodes and two-way roads into directed lanes, then answers questions about them:
 * which lane a position and heading belong to, the cheapest drive between two places, and the line
 * of points along that drive. The constructor fills the node, lane and adjacency tables, and the
 * other methods only read them, naming lanes and nodes by index. A usual chain is locate or
 * place_for to get a Place, route between two Places, then path to turn the lane list into map
 * points. Map points are (x, z) pairs, and yaw 0 points along +z.
 */
#include "game/content/road_graph.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <queue>

namespace content {

// fmod leaves a value strictly between -360 and 360, so a single correction is enough. 270 becomes
// -90, and -180 becomes 180 because the lower bound is excluded.
float wrap_degrees(float d) {
  d = std::fmod(d, 360.0f);
  if (d <= -180.0f) d += 360.0f;
  if (d > 180.0f) d -= 360.0f;
  return d;
}

// The arguments are swapped from the usual atan2(y, x), so that yaw is measured from the map's
// second axis towards x: (0, 1) gives 0 and (1, 0) gives 90. dir_of is the inverse and must keep
// the same convention.
float yaw_of(glm::vec2 dir) {
  return glm::degrees(std::atan2(dir.x, dir.y));
}

glm::vec2 dir_of(float yaw) {
  const float r = glm::radians(yaw);
  return {std::sin(r), std::cos(r)};
}

// Only the pose's x and z count; its height is dropped. At yaw 90 forward is (1, 0) and right is
// (0, -1), so a local (2, 5) lands 5 further in x and 2 lower in z.
glm::vec2 to_map(const Pose& pose, glm::vec2 local) {
  const glm::vec2 f = dir_of(pose.yaw);
  const glm::vec2 right{f.y, -f.x};
  return glm::vec2(pose.position.x, pose.position.z) + right * local.x + f * local.y;
}

namespace {
glm::vec2 right_of(glm::vec2 d) {
  return {d.y, -d.x};
}

// For unit directions this is the sine of the angle between them, so it is near zero when they are
// parallel or opposite.
float cross2(glm::vec2 a, glm::vec2 b) {
  return a.x * b.y - a.y * b.x;
}

// Where two lanes' centre lines meet (the corner of a turn); the end of the
// first when they run parallel.
glm::vec2 corner_of(const RoadGraph::Lane& a, const RoadGraph::Lane& b) {
  // On a 100 m square with a kerb offset of 6, the lane from (0, -6) along +x meets the lane from
  // (106, 0) along +z. d is 1, t is 106, and the corner is (106, -6), which lies beyond the first
  // lane's end.
  const float d = cross2(a.dir, b.dir);
  if (std::fabs(d) < 1e-3f) return a.end;
  const float t = cross2(b.start - a.start, b.dir) / d;
  return a.start + a.dir * t;
}
}  // namespace

// Node indices follow the order of roads.nodes, and ids_ runs parallel to nodes_. Lanes are
// appended in pairs, one each way, and their index in lanes_ is what the rest of the class passes
// around.
RoadGraph::RoadGraph(const Roads& roads)
    : kerb_offset_(roads.kerb_lane_offset()), half_width_(roads.half_width()) {
  for (const auto& n : roads.nodes) {
    nodes_.push_back(n.position);
    ids_.push_back(n.id);
  }
  out_.resize(nodes_.size());
  in_.resize(nodes_.size());
  for (const auto& e : roads.edges) {
    const int a = node_index(e.from);
    const int b = node_index(e.to);
    // Roads with an unknown end, from a node to itself, or (below) between two nodes at the same
    // spot get no lanes. The zero length has to be caught before the division that makes dir a
    // unit vector.
    if (a < 0 || b < 0 || a == b) continue;
    const glm::vec2 d = nodes_[b] - nodes_[a];
    const float len = glm::length(d);
    if (len <= 0.0f) continue;
    const int first = static_cast<int>(lanes_.size());
    for (int k = 0; k < 2; ++k) {
      Lane lane;
      lane.from = k == 0 ? a : b;
      lane.to = k == 0 ? b : a;
      lane.dir = (nodes_[lane.to] - nodes_[lane.from]) / len;
      lane.length = len;
      lane.yaw = yaw_of(lane.dir);
      lane.start = nodes_[lane.from] + right_of(lane.dir) * kerb_offset_;
      lane.end = nodes_[lane.to] + right_of(lane.dir) * kerb_offset_;
      // The first lane of the pair refers to one not yet added. That holds because nothing between
      // the two passes can skip the second.
      lane.reverse = k == 0 ? first + 1 : first;
      // The size before the push is the index this lane is about to get, so both adjacency entries
      // must be made before lanes_ grows.
      out_[lane.from].push_back(static_cast<int>(lanes_.size()));
      in_[lane.to].push_back(static_cast<int>(lanes_.size()));
      lanes_.push_back(lane);
    }
  }
}

int RoadGraph::node_index(const std::string& id) const {
  for (std::size_t i = 0; i < ids_.size(); ++i)
    if (ids_[i] == id) return static_cast<int>(i);
  return -1;
}

glm::vec2 RoadGraph::point(int lane, float along) const {
  const Lane& l = lanes_[lane];
  return l.start + l.dir * along;
}

// Tests each lane within the heading limit and keeps the lowest score; on a tie the earlier lane
// stays. Offsets are taken from the road's centre line, not the lane's, so lateral runs from 0 at
// the middle to half_width_ at the kerb.
std::optional<RoadGraph::Place> RoadGraph::locate(glm::vec2 p, float yaw,
                                                  float max_heading_error) const {
  std::optional<Place> best;
  float best_score = std::numeric_limits<float>::max();
  for (std::size_t i = 0; i < lanes_.size(); ++i) {
    const Lane& l = lanes_[i];
    if (std::fabs(wrap_degrees(yaw - l.yaw)) > max_heading_error) continue;
    const glm::vec2 rel = p - nodes_[l.from];
    const float along = glm::dot(rel, l.dir);
    const float lateral = glm::dot(rel, right_of(l.dir));
    // The half-width of slack at both ends covers the area of the intersection, where a vehicle is
    // past the node but not yet on the next road.
    if (along < -half_width_ || along > l.length + half_width_) continue;
    if (lateral < 0.0f || lateral > half_width_) continue;
    // Prefer the road whose middle p is nearest to, not the crossing one.
    const float outside = std::max(0.0f, -along) + std::max(0.0f, along - l.length);
    // A metre past the road's end weighs as much as ten metres off the kerb line. At 104 m along a
    // 100 m lane the overshoot alone scores 40, so a lane that really spans the point wins.
    const float score = outside * 10.0f + std::fabs(lateral - kerb_offset_);
    if (score < best_score) {
      best_score = score;
      best = Place{static_cast<int>(i), std::clamp(along, 0.0f, l.length), lateral};
    }
  }
  return best;
}

// Measures to the closest point of each lane, clamped to its ends. With no lanes at all the result
// keeps lane -1, which route answers with nullopt.
RoadGraph::Place RoadGraph::nearest(glm::vec2 p) const {
  Place best;
  float best_d = std::numeric_limits<float>::max();
  for (std::size_t i = 0; i < lanes_.size(); ++i) {
    const Lane& l = lanes_[i];
    const float along = std::clamp(glm::dot(p - l.start, l.dir), 0.0f, l.length);
    const float d = glm::length(p - point(static_cast<int>(i), along));
    if (d < best_d) {
      best_d = d;
      best = Place{static_cast<int>(i), along, glm::dot(p - nodes_[l.from], right_of(l.dir))};
    }
  }
  return best;
}

std::optional<RoadGraph::Route> RoadGraph::route(const Place& from, const Place& to,
                                                 float turn_penalty) const {
  if (from.lane < 0 || to.lane < 0 || from.lane >= static_cast<int>(lanes_.size()) ||
      to.lane >= static_cast<int>(lanes_.size()))
    return std::nullopt;
  // A goal behind the start on the same lane does not qualify here; it goes through the search and
  // comes back round to the lane's start.
  if (from.lane == to.lane && to.along >= from.along)
    return Route{{from.lane}, to.along - from.along};

  // Dijkstra over lanes: cost to reach the start of each lane.
  const std::size_t n = lanes_.size();
  // The start lane gets no cost of its own, so it can still be reached again as a goal. The search
  // is seeded from the lanes that follow it, at the cost of finishing the first lane.
  std::vector<float> cost(n, std::numeric_limits<float>::max());
  std::vector<int> prev(n, -1);
  using Item = std::pair<float, int>;
  std::priority_queue<Item, std::vector<Item>, std::greater<>> open;
  const Lane& first = lanes_[from.lane];
  const float to_end = first.length - from.along;
  for (int next : out_[first.to]) {
    if (next == first.reverse) continue;
    const bool turn = std::fabs(wrap_degrees(lanes_[next].yaw - first.yaw)) > 20.0f;
    const float c = to_end + (turn ? turn_penalty : 0.0f);
    if (c < cost[next]) {
      cost[next] = c;
      prev[next] = from.lane;
      open.push({c, next});
    }
  }
  while (!open.empty()) {
    auto [c, lane] = open.top();
    open.pop();
    // Cheaper finds are pushed again rather than updated in place, so an outdated, dearer entry
    // may surface later and is dropped here.
    if (c > cost[lane]) continue;
    // With a turn penalty that is not negative, a lane's cost is final once it is taken from the
    // queue.
    if (lane == to.lane) break;
    const Lane& l = lanes_[lane];
    for (int next : out_[l.to]) {
      if (next == l.reverse) continue;
      const bool turn = std::fabs(wrap_degrees(lanes_[next].yaw - l.yaw)) > 20.0f;
      const float nc = c + l.length + (turn ? turn_penalty : 0.0f);
      if (nc < cost[next]) {
        cost[next] = nc;
        prev[next] = lane;
        open.push({nc, next});
      }
    }
  }
  if (cost[to.lane] == std::numeric_limits<float>::max()) return std::nullopt;
  Route r;
  r.length = cost[to.lane] + to.along;
  // Walk back; the start lane may also be the goal lane (a loop round).
  int lane = to.lane;
  r.lanes.push_back(lane);
  while (true) {
    const int p = prev[lane];
    if (p < 0) return std::nullopt;
    r.lanes.push_back(p);
    if (p == from.lane) break;
    lane = p;
    // A route holds each lane at most once, plus the start lane a second time for a loop, so a
    // longer walk means the links run in a circle.
    if (r.lanes.size() > n + 1) return std::nullopt;
  }
  std::reverse(r.lanes.begin(), r.lanes.end());
  return r;
}

// Tries for a place on the road first, with a wider heading limit than locate's default. The
// fallback considers lanes within 75 degrees by distance alone and leaves lateral at 0 instead of
// measuring it.
std::optional<RoadGraph::Place> RoadGraph::place_for(glm::vec2 p, float yaw) const {
  if (auto on_road = locate(p, yaw, 50.0f)) return on_road;
  std::optional<Place> best;
  float best_d = std::numeric_limits<float>::max();
  for (std::size_t i = 0; i < lanes_.size(); ++i) {
    const Lane& l = lanes_[i];
    if (std::fabs(wrap_degrees(l.yaw - yaw)) > 75.0f) continue;
    const float along = std::clamp(glm::dot(p - l.start, l.dir), 0.0f, l.length);
    const float d = glm::length(p - point(static_cast<int>(i), along));
    if (d < best_d) {
      best_d = d;
      best = Place{static_cast<int>(i), along, 0.0f};
    }
  }
  return best;
}

// A route of one lane gives just the start and the goal. Where the road goes straight on,
// corner_of returns the end of the first lane, and a bad lane index cuts the line short at the
// points gathered so far.
std::vector<glm::vec2> RoadGraph::path(const Route& route, glm::vec2 start,
                                       const Place& goal) const {
  std::vector<glm::vec2> points{start};
  const auto valid = [&](int lane) { return lane >= 0 && lane < static_cast<int>(lanes_.size()); };
  for (std::size_t i = 0; i + 1 < route.lanes.size(); ++i) {
    if (!valid(route.lanes[i]) || !valid(route.lanes[i + 1])) return points;
    points.push_back(corner_of(lanes_[static_cast<std::size_t>(route.lanes[i])],
                               lanes_[static_cast<std::size_t>(route.lanes[i + 1])]));
  }
  if (valid(goal.lane)) points.push_back(point(goal.lane, goal.along));
  return points;
}

// Two searches from node 0 are enough: if it reaches every node along the lanes, and every node
// reaches it, any pair is joined through it. An empty graph counts as not connected.
bool RoadGraph::strongly_connected() const {
  if (nodes_.empty()) return false;
  auto reach = [&](bool forward) {
    std::vector<bool> seen(nodes_.size(), false);
    std::vector<int> stack{0};
    seen[0] = true;
    while (!stack.empty()) {
      const int v = stack.back();
      stack.pop_back();
      for (const Lane& l : lanes_) {
        const int a = forward ? l.from : l.to;
        const int b = forward ? l.to : l.from;
        if (a == v && !seen[b]) {
          // Marked when pushed rather than when popped, so that a node enters the stack only once.
          seen[b] = true;
          stack.push_back(b);
        }
      }
    }
    for (bool s : seen)
      if (!s) return false;
    return true;
  };
  return reach(true) && reach(false);
}

}  // namespace content
