// Checks across the content files: what one file alone cannot tell.
#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "game/content/level_table.hpp"
#include "game/content/loader.hpp"
#include "game/content/road_graph.hpp"

namespace content {
namespace {

// The templates stops() insists on finding. Extra templates in the file are accepted, and their
// order there does not matter.
const char* const kStopNames[] = {"StopA", "StopB", "NewStopD", "NewStopE", "NewStopF"};

// The city's walkers and a level's walk in one scene, each on the navmesh
// and in the physics step every frame; as the traffic is held to 64 cars,
// the crowd is held to this many.
constexpr std::size_t kMaxWalkers = 160;

std::string quoted(const std::string& s) {
  return "\"" + s + "\"";
}

// One decimal is for the messages only: the checks compare the unrounded values, so a message can
// show a figure that looks equal to its limit, as 11.96 prints as 12.0.
std::string fmt(float v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.1f", static_cast<double>(v));
  return b;
}

// Height is dropped and z becomes the y of the result, so the checks measure on the map plane: two
// points one above the other count as the same place.
glm::vec2 xz(const glm::vec3& p) {
  return {p.x, p.z};
}

// Projects p onto the line through a and b as a fraction t of the segment. Clamping t makes a
// point past an end measure to that end: for a (0,0), b (10,0) and p (13,4), t is 1.3, clamped to
// 1, and the distance is 5.
float segment_distance(glm::vec2 p, glm::vec2 a, glm::vec2 b) {
  const glm::vec2 ab = b - a;
  // The lower bound on the divisor covers a segment of no length: the dot product is 0 there, so t
  // is 0 and the result is the distance to a, not a division by zero.
  const float t = std::clamp(glm::dot(p - a, ab) / std::max(glm::dot(ab, ab), 1e-6f), 0.0f, 1.0f);
  return glm::length(p - (a + ab * t));
}

// Clamping moves p to the nearest point of the rectangle, so a point inside gives 0. This needs
// min to be no greater than max on both axes.
float rect_point_distance(const Rect2& r, glm::vec2 p) {
  const glm::vec2 q = glm::clamp(p, r.min, r.max);
  return glm::length(p - q);
}

// Whether the segment a-b passes through the rectangle (Liang-Barsky clip).
bool segment_crosses(const Rect2& r, glm::vec2 a, glm::vec2 b) {
  const glm::vec2 d = b - a;
  // One entry per side (min x, max x, min y, max y): the point a + t*d is on the inner side of
  // side i while t * p[i] <= q[i]. Both arrays must keep the same order.
  const float p[] = {-d.x, d.x, -d.y, d.y};
  const float q[] = {a.x - r.min.x, r.max.x - a.x, a.y - r.min.y, r.max.y - a.y};
  float t0 = 0.0f, t1 = 1.0f;
  for (int i = 0; i < 4; ++i) {
    // The segment runs parallel to this side and can never cross it, so a start on the outer side
    // rules out a hit. Skipping the rest also avoids dividing by zero.
    if (p[i] == 0.0f) {
      if (q[i] < 0.0f) return false;
      continue;
    }
    const float t = q[i] / p[i];
    // A negative p means the segment comes in across this side, which raises t0; a positive one
    // means it goes out, which lowers t1. For a rectangle from (0,0) to (10,10) and a segment from
    // (-5,5) to (15,5), t0 becomes 0.25 and t1 0.75, so it crosses.
    if (p[i] < 0.0f)
      t0 = std::max(t0, t);
    else
      t1 = std::min(t1, t);
    // It would leave before it has entered. Equal values pass, so touching a corner counts as
    // crossing.
    if (t0 > t1) return false;
  }
  return true;
}

// Smallest distance between a road's centre line and a rectangle. Apart, the
// nearest points include an end of the segment or a corner of the rectangle,
// so this is exact and costs the same for any road length.
float rect_segment_distance(const Rect2& r, glm::vec2 a, glm::vec2 b) {
  // Overlap has to be settled first: the end and corner distances below hold only for shapes that
  // are apart, and would give a positive result for a road running straight through.
  if (r.contains(a) || r.contains(b) || segment_crosses(r, a, b)) return 0.0f;
  float best = std::min(rect_point_distance(r, a), rect_point_distance(r, b));
  const glm::vec2 corners[] = {r.min, r.max, {r.min.x, r.max.y}, {r.max.x, r.min.y}};
  for (auto c : corners) best = std::min(best, segment_distance(c, a, b));
  return best;
}

// Distance from p to the nearest road centre line.
float road_distance(const RoadGraph& g, glm::vec2 p) {
  // Also the result when there are no lanes, which puts the point far from any sidewalk.
  float best = 1e9f;
  for (const auto& l : g.lanes())
    best = std::min(best, segment_distance(p, g.nodes()[l.from], g.nodes()[l.to]));
  return best;
}

// Runs the checks over one parsed Content and appends what it finds to the caller's list. A
// finding does not end the run; a check is skipped only where it needs a value that has just
// failed. Positions are judged against graph_, the lanes built from the city's roads, which the
// city and level checks share.
class Checker {
 public:
  // The graph is built before city() has looked at the node names, so RoadGraph's constructor has
  // to accept a road whose end names no known node.
  Checker(const Content& c, Errors& e) : c_(c), errors_(e), graph_(c.city.roads) {}

  // The pointer is the path inside the file, with indices from zero, such as
  // /blocks/0/buildings/0/area.
  void add(const std::string& file, const std::string& pointer, std::string message) {
    errors_.push_back({file, pointer, std::move(message)});
  }

  // A pose must stand in the kerb-side lane, heading along it, far enough
  // from both intersections for a zone of `length` metres.
  void check_kerb_pose(const std::string& file, const std::string& pointer, const Pose& pose,
                       float length) {
    const auto place = graph_.locate(xz(pose.position), pose.yaw, 10.0f);
    // Without a lane there is nothing to measure the side offset or the distance along against, so
    // this is the only error for such a pose.
    if (!place) {
      add(file, pointer,
          "not on a road lane heading " + fmt(pose.yaw) + " degrees (yaw must follow the lane)");
      return;
    }
    const auto& lane = graph_.lanes()[static_cast<std::size_t>(place->lane)];
    if (std::fabs(place->lateral - graph_.kerb_offset()) > 1.0f)
      add(file, pointer,
          "must stand in the kerb-side lane, " + fmt(graph_.kerb_offset()) +
              " m right of the road's centre line; found " + fmt(place->lateral) + " m");
    // The zone reaches half its length each way from the pose, and the crossing road takes half
    // its width from the lane's end. With a half width of 6 m and a zone of 20 m the clearance is
    // 16 m, so on a 100 m lane the pose must lie between 16 and 84 m.
    const float clearance = graph_.half_width() + length * 0.5f;
    if (place->along < clearance || place->along > lane.length - clearance)
      add(file, pointer,
          "too close to an intersection: needs " + fmt(clearance) + " m on both sides, has " +
              fmt(std::min(place->along, lane.length - place->along)) + " m");
  }

  void city() {
    const City& city = c_.city;
    const std::string f = kCityFile;
    // Filled before the roads and traffic lights are checked, as both look their node names up
    // here.
    std::set<std::string> ids;
    for (std::size_t i = 0; i < city.roads.nodes.size(); ++i)
      if (!ids.insert(city.roads.nodes[i].id).second)
        add(f, "/roads/nodes/" + std::to_string(i) + "/id",
            "duplicate node id " + quoted(city.roads.nodes[i].id));
    std::set<std::pair<std::string, std::string>> seen;
    bool edges_ok = true;
    for (std::size_t i = 0; i < city.roads.edges.size(); ++i) {
      const auto& e = city.roads.edges[i];
      const std::string p = "/roads/edges/" + std::to_string(i);
      for (const auto& end : {e.from, e.to})
        if (!ids.count(end)) {
          add(f, p, "unknown node " + quoted(end));
          edges_ok = false;
        }
      if (e.from == e.to) add(f, p, "a road must join two different nodes");
      // Sorting the two ids makes a road from B1 to A1 a duplicate of one from A1 to B1.
      auto key = std::minmax(e.from, e.to);
      if (!seen.insert({key.first, key.second}).second) add(f, p, "duplicate road");
    }
    // Asked only when each road end is known, so that a misspelt node is not reported a second
    // time as a gap in the network.
    if (edges_ok && !graph_.strongly_connected())
      add(f, "/roads/edges", "the roads do not connect every intersection with every other");

    const float clear = city.roads.half_width() + city.roads.sidewalk_width;
    // Stops at the first lane that is too near, so an area gets at most one error however many
    // roads it touches.
    auto clear_of_roads = [&](const Rect2& r, const std::string& p, const char* what) {
      for (const auto& l : graph_.lanes()) {
        const float d = rect_segment_distance(r, graph_.nodes()[l.from], graph_.nodes()[l.to]);
        // The centimetre of slack keeps rounding from refusing an area that stands exactly on the
        // building line: with 9 m needed, 8.995 passes and 8.98 does not.
        if (d < clear - 0.01f) {
          add(f, p,
              std::string(what) + " reaches onto the road from " + graph_.node_ids()[l.from] +
                  " to " + graph_.node_ids()[l.to] + " or its sidewalk (needs " + fmt(clear) +
                  " m from the centre line, has " + fmt(d) + " m)");
          return;
        }
      }
    };
    for (std::size_t b = 0; b < city.blocks.size(); ++b) {
      const auto& block = city.blocks[b];
      for (std::size_t k = 0; k < block.buildings.size(); ++k) {
        const std::string p = "/blocks/" + std::to_string(b) + "/buildings/" + std::to_string(k);
        clear_of_roads(block.buildings[k].area, p + "/area", "the building");
      }
    }
    for (std::size_t w = 0; w < city.water.size(); ++w)
      clear_of_roads(city.water[w].area, "/water/" + std::to_string(w) + "/area", "the water");

    std::set<std::string> names;
    for (std::size_t i = 0; i < city.fuel_stations.size(); ++i) {
      const auto& fs = city.fuel_stations[i];
      const std::string p = "/fuel_stations/" + std::to_string(i);
      if (!names.insert(fs.name).second) add(f, p + "/name", "duplicate name " + quoted(fs.name));
      check_kerb_pose(f, p + "/pose", fs.pose, fs.volume.z);
    }
    for (std::size_t i = 0; i < city.traffic_lights.size(); ++i)
      if (!ids.count(city.traffic_lights[i].node))
        add(f, "/traffic_lights/" + std::to_string(i) + "/node",
            "unknown node " + quoted(city.traffic_lights[i].node));
    walkers(f, "/walkers", city.walkers);
    if (city.walkers.size() > kMaxWalkers)
      add(f, "/walkers",
          std::to_string(city.walkers.size()) + " walkers, at most " + std::to_string(kMaxWalkers) +
              " walk in one scene");
  }

  // On a sidewalk (between the kerb and the building line) or a plaza.
  bool on_foot_ground(glm::vec2 p) const {
    for (const auto& plaza : c_.city.plazas)
      if (plaza.area.contains(p)) return true;
    const float d = road_distance(graph_, p);
    const float half = c_.city.roads.half_width();
    // As d is taken to the nearest centre line, a point beside one road but on the roadway of a
    // crossing one is refused. With a half width of 6 m and a 3 m sidewalk, 5.99 to 9.01 m is
    // accepted.
    return d >= half - 0.01f && d <= half + c_.city.roads.sidewalk_width + 0.01f;
  }

  // Serves both the city's list and a level's; f and base say where the errors belong. The goal of
  // an idle walker is not checked.
  void walkers(const std::string& f, const std::string& base, const std::vector<Walker>& list) {
    for (std::size_t i = 0; i < list.size(); ++i) {
      const auto& w = list[i];
      const std::string p = base + "/" + std::to_string(i);
      if (!on_foot_ground(xz(w.pose.position)))
        add(f, p + "/pose", "a walker must stand on a sidewalk or a plaza");
      if (w.mode != WalkMode::Idle && !on_foot_ground(xz(w.goal)))
        add(f, p + "/goal", "a walker's goal must lie on a sidewalk or a plaza");
    }
  }

  void buses() {
    const std::string f = kBusesFile;
    for (std::size_t i = 0; i < c_.buses.size(); ++i) {
      const Bus& b = c_.buses[i];
      const std::string p = "/buses/" + std::to_string(i);
      // The name is tied to the position in the file: the first entry must be KivBus1, the second
      // KivBus2. Reordering the buses therefore fails here.
      const std::string want = "KivBus" + std::to_string(i + 1);
      if (b.name != want)
        add(f, p + "/name", "expected " + quoted(want) + ", found " + quoted(b.name));
      if (i == 0 && b.price != 0) add(f, p + "/price", "the starter bus must be free");
      // Equal prices are refused too. Each bus is compared with the one just before it.
      if (i > 0 && b.price <= c_.buses[i - 1].price)
        add(f, p + "/price",
            "prices must rise from bus to bus; " + std::to_string(b.price) + " is not above " +
                std::to_string(c_.buses[i - 1].price));
    }
  }

  void stops() {
    const std::string f = kStopsFile;
    std::set<std::string> names;
    for (std::size_t i = 0; i < c_.stops.size(); ++i)
      if (!names.insert(c_.stops[i].name).second)
        add(f, "/stops/" + std::to_string(i) + "/name",
            "duplicate stop template " + quoted(c_.stops[i].name));
    for (const char* n : kStopNames)
      if (!names.count(n)) add(f, "/stops", "missing stop template " + quoted(n));
  }

  // Passengers who board during the level's route.
  int boarders(const Level& level) const {
    // A passenger whose pick-up stop is not on the route is not counted; level() reports that one
    // separately.
    std::set<std::string> route;
    for (const auto& s : level.stops) route.insert(s.instance_name());
    int n = 0;
    for (std::size_t i = 0; i < level.passengers.size(); ++i)
      if (route.count(effective(level, static_cast<int>(i)).pickStop)) ++n;
    return n;
  }

  // The stops assigned to a passenger by level and index win over those in the level file, which
  // may then be empty. Without an assignment, i must be a valid index into level.passengers.
  AssignedStops effective(const Level& level, int i) const {
    if (auto a = assigned_stops(level.index, i)) return *a;
    const auto& p = level.passengers[static_cast<std::size_t>(i)];
    return {p.pickStop, p.dropStop};
  }

  void level(const Level& level) {
    const std::string& f = level.file;
    // The start pose may be in any lane heading the road's way.
    if (!graph_.locate(xz(level.start.position), level.start.yaw, 20.0f))
      add(f, "/start",
          "the bus does not start on a road lane heading " + fmt(level.start.yaw) + " degrees");
    if (level.index == 0 && level.stops.size() != 2)
      add(f, "/stops",
          "the tutorial level needs exactly 2 stops, found " + std::to_string(level.stops.size()));

    // The stop loop fills this and the passenger loop reads it, so the stops must be handled
    // first.
    std::map<std::string, int> order;  // instance name -> route index
    for (std::size_t k = 0; k < level.stops.size(); ++k) {
      const auto& s = level.stops[k];
      const std::string p = "/stops/" + std::to_string(k);
      const StopTemplate* t = c_.find_stop(s.template_name);
      if (!t) {
        add(f, p + "/template", "unknown stop template " + quoted(s.template_name));
        // A stop left out here is missing from the route map as well, so passengers who use it are
        // also reported as using a stop the route does not serve.
        continue;
      }
      if (!order.emplace(s.instance_name(), static_cast<int>(k)).second)
        add(f, p + "/template",
            "the route already stops at " + quoted(s.template_name) +
                "; a stop's name must be unique within a route");
      check_kerb_pose(f, p + "/placeholder", s.placeholder, t->volume_size.z);
      for (std::size_t n = 0; n < s.spots.size(); ++n) {
        const glm::vec3& spot = s.spots[n];
        // A spot is given relative to the placeholder, so its own length is its distance from the
        // stop, while the ground test needs it in map coordinates.
        const glm::vec2 world = to_map(s.placeholder, {spot.x, spot.z});
        if (!on_foot_ground(world) || glm::length(glm::vec2(spot.x, spot.z)) > 25.0f)
          add(f, p + "/placeholder/spots/" + std::to_string(n),
              "a standing spot must lie on the sidewalk within 25 m of the stop");
      }
      if (k > 0 && glm::distance(xz(s.placeholder.position),
                                 xz(level.stops[k - 1].placeholder.position)) < 40.0f)
        add(f, p + "/placeholder", "less than 40 m from the previous stop: their zones would meet");
      for (const auto& fs : c_.city.fuel_stations)
        if (glm::distance(xz(s.placeholder.position), xz(fs.pose.position)) < 35.0f)
          add(f, p + "/placeholder", "overlaps the zone of fuel station " + quoted(fs.name));
    }
    // front() and back() need at least one stop.
    if (!level.stops.empty()) {
      const std::string last = level.stops.back().instance_name();
      if (level.last_stop != last)
        add(f, "/last_stop",
            "must name the route's final stop " + quoted(last) + ", found " +
                quoted(level.last_stop));
      if (glm::distance(xz(level.start.position), xz(level.stops.front().placeholder.position)) <
          30.0f)
        add(f, "/start", "the bus starts inside the first stop's zone");
    }

    for (std::size_t i = 0; i < level.passengers.size(); ++i) {
      const auto& pass = level.passengers[i];
      const std::string p = "/passengers/" + std::to_string(i);
      const auto assigned = assigned_stops(level.index, static_cast<int>(i));
      // With assigned stops the file may leave the fields out, but one that is given must agree.
      if (assigned) {
        if (!pass.pickStop.empty() && pass.pickStop != assigned->pickStop)
          add(f, p + "/pickStop",
              "passenger " + std::to_string(i) + " of this level boards at " +
                  quoted(assigned->pickStop) + ", found " + quoted(pass.pickStop));
        if (!pass.dropStop.empty() && pass.dropStop != assigned->dropStop)
          add(f, p + "/dropStop",
              "passenger " + std::to_string(i) + " of this level gets off at " +
                  quoted(assigned->dropStop) + ", found " + quoted(pass.dropStop));
      } else {
        if (pass.pickStop.empty())
          add(f, p, "missing field \"pickStop\" (this passenger's stops come from the level file)");
        if (pass.dropStop.empty())
          add(f, p, "missing field \"dropStop\" (this passenger's stops come from the level file)");
        // An empty name would fail the route lookup below and be reported twice.
        if (pass.pickStop.empty() || pass.dropStop.empty()) continue;
      }
      const AssignedStops s = effective(level, static_cast<int>(i));
      auto pick = order.find(s.pickStop);
      auto drop = order.find(s.dropStop);
      if (pick == order.end())
        add(f, p, "boards at " + quoted(s.pickStop) + ", which this route does not serve");
      if (drop == order.end())
        add(f, p, "gets off at " + quoted(s.dropStop) + ", which this route does not serve");
      // Equal positions fail too: boarding at route index 1 and leaving at 3 passes, while 3 to 1
      // or 2 to 2 does not.
      if (pick != order.end() && drop != order.end() && pick->second >= drop->second)
        add(f, p,
            "boards at " + quoted(s.pickStop) + ", which the route serves after its drop stop " +
                quoted(s.dropStop));
      if (pick != order.end()) {
        const auto& stop = level.stops[static_cast<std::size_t>(pick->second)];
        const float d = glm::distance(xz(pass.waiting.position), xz(stop.placeholder.position));
        if (d > 30.0f)
          add(f, p + "/waiting",
              "waits " + fmt(d) + " m from its stop " + quoted(s.pickStop) + " (at most 30 m)");
        if (!on_foot_ground(xz(pass.waiting.position)))
          add(f, p + "/waiting", "a passenger must wait on a sidewalk or a plaza");
      }
    }
    walkers(f, "/walkers", level.walkers);
    // A city over the limit by itself is reported once by city() and not again for each level.
    // Otherwise the sum counts: 100 in the city and 70 here make 170, which is refused.
    if (const std::size_t city = c_.city.walkers.size();
        city <= kMaxWalkers && city + level.walkers.size() > kMaxWalkers)
      add(f, "/walkers",
          std::to_string(level.walkers.size()) + " walkers here and " + std::to_string(city) +
              " in the city make " + std::to_string(city + level.walkers.size()) + ", at most " +
              std::to_string(kMaxWalkers) + " walk in one scene");

    // Everyone who boards along the route is counted, with no seat freed by those who get off. The
    // comparison is strict: 20 boarders need 21 seats. Each bus is held against each level, and
    // the error is filed under the bus, with the level named in the message.
    const int board = boarders(level);
    for (std::size_t b = 0; b < c_.buses.size(); ++b)
      if (c_.buses[b].seats <= board)
        add(kBusesFile, "/buses/" + std::to_string(b) + "/seats",
            std::to_string(c_.buses[b].seats) + " seats are too few for " + f + ", where " +
                std::to_string(board) +
                " passengers board: a bus needs more seats than the passengers who board on one "
                "route");
  }

  // No step uses the findings of another, so this order decides only the order of the errors.
  void run() {
    city();
    buses();
    stops();
    for (const auto& l : c_.levels) level(l);
  }

 private:
  const Content& c_;
  Errors& errors_;
  RoadGraph graph_;
};

}  // namespace

// Appends to errors without clearing it; content that passes leaves the list as it was. The
// Checker keeps references to both arguments and lives only for this call.
void validate(const Content& content, Errors& errors) {
  Checker(content, errors).run();
}

}  // namespace content
