/*
 * Plans a drive over the lane graph and turns it into a line for the maps, a next turn and the
 * words on the HUD. Replan picks the goal, then either keeps the planned way through FollowRoute
 * or makes a new one with PlanFrom and JoinRoute. route_ holds flat lane points and lasts from
 * plan to plan, while path_ is rebuilt from it each time and starts at the bus. FindNextTurn reads
 * path_, first_dir_ and distance_, so it runs after them. Between plans, Update only moves the
 * start of the line and refreshes the HUD.
 */
#include "game/guide/route_guide.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "engine/core/runtime.hpp"
#include "engine/core/scene.hpp"
#include "game/mission/game_controller.hpp"
#include "game/state/game_manager.hpp"
#include "game/state/saved_progress.hpp"

namespace {

glm::vec2 flat(const glm::vec3& p) {
  return {p.x, p.z};
}

float yaw_of_object(const engine::GameObject& o) {
  const glm::vec3 f = o.forward();
  return content::yaw_of({f.x, f.z});
}

// A stop's bay and a station's lane are on the kerb side of the road the
// object faces along.
constexpr float kGoalHeadingError = 15.0f;

}  // namespace

engine::GameObject* RouteGuide::Bus() const {
  GameController* gc = controller.get();
  return gc ? gc->bus.get() : nullptr;
}

// The first active stop in list order, the same choice BayHighlight makes, so the line leads to
// the bay that lights up.
engine::GameObject* RouteGuide::ActiveStop() const {
  for (const auto& s : GameManager::Instance().bus_stops)
    if (s && s->active_in_hierarchy()) return s.get();
  return nullptr;
}

// Needs graph to be set, which Replan checks before it gets here. Empty when the graph finds no
// place for the object.
std::optional<content::RoadGraph::Place> RouteGuide::PlaceOf(const engine::GameObject& o) const {
  return graph->locate(flat(o.position()), yaw_of_object(o), kGoalHeadingError);
}

// Nearest by length of the drive, not in a straight line. A station with no place on the graph or
// no route to it is passed over; if none is left the result is null and Replan keeps the stop as
// its goal.
engine::GameObject* RouteGuide::NearestStation(const content::RoadGraph::Place& from) const {
  engine::GameObject* best = nullptr;
  float best_length = std::numeric_limits<float>::max();
  for (engine::GameObject* station : scene().find_all_with_tag("FuelStation")) {
    auto at = PlaceOf(*station);
    if (!at) continue;
    if (auto r = graph->route(from, *at); r && r->length < best_length) {
      best_length = r->length;
      best = station;
    }
  }
  return best;
}

void RouteGuide::Update() {
  // Without a path the timer is ignored, so planning is tried again at each update until a way
  // turns up.
  if (engine::runtime().unscaled_time() < next_plan_ && !path_.empty()) {
    // Between plans the line starts at the bus, so it never trails behind.
    if (engine::GameObject* bus = Bus()) {
      // Only the first point moves: distance_, turn_ and turn_distance_ keep their values until
      // the next plan.
      path_.front() = bus->position();
      if (line) line->points = path_;
    }
    Show();
    return;
  }
  Replan();
}

// Clears the goal, the path and the turn first, so a plan that fails shows nothing. route_ is left
// alone here because FollowRoute may still keep it.
void RouteGuide::Replan(bool afresh) {
  next_plan_ = engine::runtime().unscaled_time() + replan_seconds;
  // Must be read before goal_object_ is reset below. Null when afresh, so the old way cannot be
  // kept.
  const engine::GameObject* const planned_for = afresh ? nullptr : goal_object_.get();
  path_.clear();
  distance_ = 0.0f;
  turn_ = Turn::None;
  turn_distance_ = 0.0f;
  goal_ = Goal::None;
  goal_object_ = {};

  engine::GameObject* bus = Bus();
  engine::GameObject* stop = ActiveStop();
  if (graph && bus && !graph->lanes().empty()) {
    const glm::vec2 at = flat(bus->position());
    const glm::vec2 heading = flat(bus->forward());
    const float yaw = yaw_of_object(*bus);
    // A lane runs (half width - kerb offset) from its road's kerb.
    const content::RoadGraph::Place near = graph->nearest(at);
    // With a half width of 6 and a kerb offset of 2, say, the bus is off the road beyond 4 + 1.5 =
    // 5.5 metres from the lane.
    off_road_ = glm::length(at - graph->point(near.lane, near.along)) >
                graph->half_width() - graph->kerb_offset() + off_road_metres;
    // Serves only the search for a station; PlanFrom works out its own start.
    const content::RoadGraph::Place from = graph->place_for(at, yaw).value_or(graph->nearest(at));
    const GameController* gc = controller.get();
    engine::GameObject* target = stop;
    goal_ = stop ? Goal::Stop : Goal::None;
    const bool can_buy = engine::prefs().get_int(saved_progress::kUserEarning) >= fuel_coins;
    if (gc && gc->fuel < low_fuel && can_buy && !gc->isMissionFailed && !gc->isMissionComplete) {
      if (engine::GameObject* station = NearestStation(from)) {
        target = station;
        goal_ = Goal::FuelStation;
      }
    }
    // Keep to the way planned while the bus follows it: worked out afresh
    // from a bus half way round a corner, the way would start on the road
    // the bus is leaving and lead round the block.
    const bool kept = target && target == planned_for && FollowRoute(at, heading);
    // When the way is kept, FollowRoute has already filled path_, and round_the_block_ stands from
    // the plan that made the route.
    if (!kept) {
      route_.clear();
      round_the_block_ = false;
      std::optional<content::RoadGraph::Place> to;
      if (target) to = PlaceOf(*target);
      if (to && PlanFrom(at, yaw, *to)) JoinRoute(at);
    }
    if (!route_.empty() && !path_.empty()) {
      // Set only with a way in hand, so after a failed plan the next one cannot match planned_for
      // and starts anew.
      goal_object_ = target;
      for (std::size_t i = 1; i < path_.size(); ++i)
        distance_ += glm::length(flat(path_[i]) - flat(path_[i - 1]));
      FindNextTurn();
    } else {
      goal_ = Goal::None;
      path_.clear();
    }
  }
  if (line) {
    line->points = path_;
    line->active = !path_.empty();
  }
  Show();
}

// Costs a route from each possible start, takes the cheapest, drops the lanes the bus has already
// turned out of and writes route_. On false route_ is not touched.
bool RouteGuide::PlanFrom(glm::vec2 at, float yaw, const content::RoadGraph::Place& to) {
  using Place = content::RoadGraph::Place;
  const auto& lanes = graph->lanes();
  const Place own = graph->place_for(at, yaw).value_or(graph->nearest(at));
  std::vector<Place> starts{own};
  // Just into a junction, a bus has not yet left the road it came in by: it
  // can still turn, though by where it stands it is on the road across.
  const auto& own_lane = lanes[static_cast<std::size_t>(own.lane)];
  if (own.along < graph->half_width()) {
    for (int in : graph->in_lanes(own_lane.from)) {
      const auto& l = lanes[static_cast<std::size_t>(in)];
      // A lane at yaw 0 still counts for a bus at yaw 70, but no longer at 80. The reverse of the
      // bus's own lane is left out, as starting there would mean turning back.
      if (in == own_lane.reverse || std::fabs(content::wrap_degrees(l.yaw - yaw)) > 75.0f) continue;
      starts.push_back(Place{in, l.length, 0.0f});
    }
  }
  std::optional<content::RoadGraph::Route> route;
  Place from;
  float best = std::numeric_limits<float>::max();
  for (const Place& start : starts) {
    auto r = graph->route(start, to);
    if (!r) continue;
    // The gap from the bus to the start counts too: 200 metres from a start 8 metres away costs
    // 208 and loses to 205 from where the bus stands.
    const float cost = r->length + glm::length(at - graph->point(start.lane, start.along));
    if (cost < best) {
      best = cost;
      route = std::move(r);
      from = start;
    }
  }
  if (!route) return false;
  // Past the corner of the first turn (the bus is already turning): the way
  // starts on the road it is turning into, not back at the corner.
  while (route->lanes.size() >= 2) {
    const int a = route->lanes[0], b = route->lanes[1];
    const auto& la = lanes[static_cast<std::size_t>(a)];
    const auto& lb = lanes[static_cast<std::size_t>(b)];
    // A path over just these two lanes is built for its second point, taken as the corner between
    // them.
    const glm::vec2 corner = graph->path({{a, b}, 0.0f}, at, Place{b, 0.0f, 0.0f})[1];
    // With the corner 92 metres along the lane, a start at 90 keeps the lane (92 > 91), while one
    // at 91.5 drops it.
    if (glm::dot(corner - la.start, la.dir) > from.along + 1.0f) break;
    const float along_b = std::clamp(glm::dot(at - lb.start, lb.dir), 0.0f, lb.length);
    // Dropping the lane here would leave only the goal's lane with the goal already behind, and
    // the line would run backwards.
    if (route->lanes.size() == 2 && b == to.lane && along_b > to.along) break;
    route->lanes.erase(route->lanes.begin());
    from = Place{b, along_b, 0.0f};
  }
  route_ = graph->path(*route, at, to);
  // From the bus's lane, not from the bus.
  route_.front() = graph->point(from.lane, from.along);
  // On the goal's own lane but beyond it, as at 80 metres with the bay at 50.
  round_the_block_ = from.lane == to.lane && from.along > to.along;
  return true;
}

void RouteGuide::JoinRoute(glm::vec2 at) {
  path_.clear();
  engine::GameObject* bus = Bus();
  if (route_.empty() || !bus) return;
  // One point gives no stretch to measure along, so the line runs straight from the bus to it.
  if (route_.size() == 1) {
    path_ = {bus->position(), {route_[0].x, bus->position().y, route_[0].y}};
    first_dir_ = route_[0] - at;
    return;
  }
  const glm::vec2 a = route_[0], b = route_[1];
  const float len = glm::length(b - a);
  const glm::vec2 dir = len > 0.0f ? (b - a) / len : glm::vec2(0.0f, 1.0f);
  // Clamped, so a bus short of the stretch joins at its start and one beyond it at its end.
  LineFrom(std::clamp(glm::dot(at - a, dir), 0.0f, len));
}

// Appends to path_, so it must be empty on entry. Also needs a bus and at least two points in
// route_; both callers check these first.
void RouteGuide::LineFrom(float along_first) {
  engine::GameObject* bus = Bus();
  const float height = bus->position().y;
  const glm::vec2 a = route_[0], b = route_[1];
  const float len = glm::length(b - a);
  const glm::vec2 dir = len > 0.0f ? (b - a) / len : glm::vec2(0.0f, 1.0f);
  first_dir_ = dir;
  path_.push_back(bus->position());
  // At 30 metres along, the lead is 40: a stretch of 100 gets a joining point at 40, while on one
  // of 35 the line goes straight to its far end.
  const float lead = along_first + lead_in_metres;
  if (lead < len) {
    const glm::vec2 join = a + dir * lead;
    path_.push_back({join.x, height, join.y});
  }
  for (std::size_t i = 1; i < route_.size(); ++i)
    path_.push_back({route_[i].x, height, route_[i].y});
}

// True leaves path_ ready for use, so Replan can skip PlanFrom and JoinRoute. False makes Replan
// drop route_ and plan again.
bool RouteGuide::FollowRoute(glm::vec2 at, glm::vec2 heading) {
  path_.clear();
  engine::GameObject* bus = Bus();
  if (route_.empty() || !bus) return false;
  const float height = bus->position().y;
  if (route_.size() == 1) {
    path_ = {bus->position(), {route_[0].x, height, route_[0].y}};
    first_dir_ = route_[0] - at;
    return glm::length(route_[0] - at) <= stray_metres;
  }
  // Where the bus stands on the way: the nearest point of its stretches.
  std::size_t seg = 0;
  float best = std::numeric_limits<float>::max(), best_t = 0.0f;
  for (std::size_t i = 0; i + 1 < route_.size(); ++i) {
    const glm::vec2 a = route_[i], b = route_[i + 1];
    const float len2 = glm::dot(b - a, b - a);
    // The share of the stretch driven: 10 metres along one of 40 gives 0.25. A stretch without
    // length counts as its start, which avoids dividing by zero.
    const float t = len2 > 0.0f ? std::clamp(glm::dot(at - a, b - a) / len2, 0.0f, 1.0f) : 0.0f;
    const float d = glm::length(at - (a + (b - a) * t));
    // On a tie the earlier stretch holds, so at a corner the road being left is not dropped too
    // soon.
    if (d < best) {
      best = d;
      seg = i;
      best_t = t;
    }
  }
  const glm::vec2 a = route_[seg], b = route_[seg + 1];
  const float len = glm::length(b - a);
  const glm::vec2 dir = len > 0.0f ? (b - a) / len : glm::vec2(0.0f, 1.0f);
  const bool last = seg + 2 == route_.size();
  // best_t stops at 1, so the dot product tells how far beyond the goal the bus is; up to a metre
  // is let pass.
  const bool past_goal = last && best_t >= 1.0f && glm::dot(at - b, dir) > 1.0f;
  // Side on in a corner (90 degrees, cosine 0) the bus still follows; at 130 degrees (about -0.64,
  // below -0.5) it does not. A zero heading cannot be normalized and is not judged.
  const bool turned_away = glm::length(heading) > 0.0f &&
                           glm::dot(glm::normalize(heading), dir) < std::cos(glm::radians(120.0f));
  if (best > stray_metres || past_goal || turned_away) return false;
  // What is behind the bus is no longer part of the way.
  route_.erase(route_.begin(), route_.begin() + static_cast<std::ptrdiff_t>(seg));
  // best_t was measured on what is now the first stretch, so this must come after the erase.
  LineFrom(best_t * len);
  return true;
}

void RouteGuide::FindNextTurn() {
  if (off_road_ && path_.size() >= 2) {
    turn_ = Turn::Rejoin;
    turn_distance_ = glm::length(flat(path_[1]) - flat(path_[0]));
    return;
  }
  float along = 0.0f;
  for (std::size_t i = 1; i + 1 < path_.size(); ++i) {
    const glm::vec2 a = flat(path_[i - 1]), b = flat(path_[i]), c = flat(path_[i + 1]);
    along += glm::length(b - a);
    // The first stretch only joins the lane: the bend that counts there is
    // the lane's own.
    const glm::vec2 in = i == 1 ? first_dir_ : b - a;
    // Under half a metre a stretch is too short to judge a bend by. Its length is already in
    // along, so later turns keep their true distance.
    if (glm::length(in) < 0.5f) continue;
    if (glm::length(c - b) < 0.5f) continue;
    // Wrapped so that north makes no false turn: from yaw 350 to 80 the plain difference is -270,
    // but the bend is 90, to the right.
    const float bend = content::wrap_degrees(content::yaw_of(c - b) - content::yaw_of(in));
    if (std::fabs(bend) < turn_degrees) continue;
    // Yaw grows clockwise seen from above (+z ahead, +x to the right).
    turn_ = bend > 0.0f ? Turn::Right : Turn::Left;
    turn_distance_ = along;
    return;
  }
  turn_ = distance_ <= arrive_metres ? Turn::Arrive : Turn::Straight;
  turn_distance_ = distance_;
}

// step must be above zero. 300 metres in yards is about 328, which reads 330 yd with a step of 10
// and 328 yd with 1; 1300 metres reads 1.3 km.
std::string RouteGuide::LengthWords(float metres, saved_settings::SpeedUnit units, int step) {
  char buf[32];
  metres = std::max(0.0f, metres);
  const bool imperial = units == saved_settings::SpeedUnit::Mph;
  // Past a quarter mile or a kilometre, the long unit to a tenth.
  const float long_unit = imperial ? 1609.344f : 1000.0f;
  const float short_unit = imperial ? 0.9144f : 1.0f;
  if (metres >= long_unit * (imperial ? 0.25f : 1.0f)) {
    std::snprintf(buf, sizeof buf, "%.1f %s", metres / long_unit, imperial ? "mi" : "km");
    return buf;
  }
  const long n = std::lround(metres / short_unit / static_cast<float>(step)) * step;
  std::snprintf(buf, sizeof buf, "%ld %s", n, imperial ? "yd" : "m");
  return buf;
}

std::string RouteGuide::TurnWords(Turn turn, float metres, saved_settings::SpeedUnit units) {
  const std::string length = LengthWords(metres, units, 10);
  switch (turn) {
    case Turn::Left:
      return "Turn left in " + length;
    case Turn::Right:
      return "Turn right in " + length;
    case Turn::Straight:
      return "Straight on for " + length;
    case Turn::Arrive:
      return "Stop in the bay ahead";
    case Turn::Rejoin:
      return "Back to the road in " + length;
    case Turn::None:
      break;
  }
  return "";
}

std::string RouteGuide::DistanceWords(Goal goal, float metres, saved_settings::SpeedUnit units,
                                      bool round_the_block) {
  const std::string length = LengthWords(metres, units, 1);
  const std::string round = round_the_block ? ", round the block" : "";
  switch (goal) {
    case Goal::Stop:
      return "Next stop " + length + round;
    case Goal::FuelStation:
      return "Fuel station " + length;
    case Goal::None:
      break;
  }
  return "";
}

// Runs between plans too, so a rejoin arrow follows the bus as it turns, and a change of units
// shows at once.
void RouteGuide::Show() {
  const bool showing = goal_ != Goal::None && !path_.empty();
  if (engine::GameObject* p = panel.get()) p->set_active(showing);
  if (!showing) return;
  if (engine::Image* arrow = turn_arrow.get()) {
    switch (turn_) {
      case Turn::Left:
        arrow->sprite = "arrow_left";
        break;
      case Turn::Right:
        arrow->sprite = "arrow_right";
        break;
      case Turn::Arrive:
        arrow->sprite = "arrow_down";
        break;
      case Turn::Rejoin:
        arrow->sprite = RejoinSprite();
        break;
      // Straight on, and also no turn at all.
      default:
        arrow->sprite = "arrow_up";
        break;
    }
  }
  const saved_settings::SpeedUnit units = saved_settings::Units(engine::prefs());
  if (engine::Text* t = turn_text.get()) t->text = TurnWords(turn_, turn_distance_, units);
  if (engine::Text* t = distance_text.get())
    t->text = DistanceWords(goal_, distance_, units, round_the_block_ && goal_ == Goal::Stop);
}

// Judged against where the bus faces, not the lane: facing yaw 0 with the road at 90 gives the
// right arrow, and at 20 the default limit of 30 keeps it pointing up.
const char* RouteGuide::RejoinSprite() const {
  const engine::GameObject* bus = Bus();
  if (!bus || path_.size() < 2) return "arrow_up";
  const glm::vec2 to_road = flat(path_[1]) - flat(path_[0]);
  if (glm::length(to_road) < 0.5f) return "arrow_up";
  const float bend = content::wrap_degrees(content::yaw_of(to_road) - yaw_of_object(*bus));
  if (std::fabs(bend) < turn_degrees) return "arrow_up";
  return bend > 0.0f ? "arrow_right" : "arrow_left";
}
