#include "game/guide/route_guide.hpp"

#include <cmath>
#include <cstdio>
#include <limits>

#include "engine/core/runtime.hpp"
#include "engine/core/scene.hpp"
#include "game/mission/game_controller.hpp"
#include "game/state/game_manager.hpp"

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

engine::GameObject* RouteGuide::ActiveStop() const {
  for (const auto& s : GameManager::Instance().bus_stops)
    if (s && s->active_in_hierarchy()) return s.get();
  return nullptr;
}

std::optional<content::RoadGraph::Place> RouteGuide::PlaceOf(const engine::GameObject& o) const {
  return graph->locate(flat(o.position()), yaw_of_object(o), kGoalHeadingError);
}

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
  if (engine::runtime().unscaled_time() < next_plan_ && !path_.empty()) {
    // Between plans the line starts at the bus, so it never trails behind.
    if (engine::GameObject* bus = Bus()) {
      path_.front() = bus->position();
      if (line) line->points = path_;
    }
    Show();
    return;
  }
  Replan();
}

void RouteGuide::Replan() {
  next_plan_ = engine::runtime().unscaled_time() + replan_seconds;
  path_.clear();
  distance_ = 0.0f;
  turn_ = Turn::None;
  turn_distance_ = 0.0f;
  goal_ = Goal::None;
  goal_object_ = {};

  engine::GameObject* bus = Bus();
  engine::GameObject* stop = ActiveStop();
  if (graph && bus) {
    const glm::vec2 at = flat(bus->position());
    if (auto from = graph->place_for(at, yaw_of_object(*bus))) {
      const GameController* gc = controller.get();
      engine::GameObject* target = stop;
      goal_ = stop ? Goal::Stop : Goal::None;
      if (gc && gc->fuel < low_fuel && !gc->isMissionFailed && !gc->isMissionComplete) {
        if (engine::GameObject* station = NearestStation(*from)) {
          target = station;
          goal_ = Goal::FuelStation;
        }
      }
      std::optional<content::RoadGraph::Place> to;
      if (target) to = PlaceOf(*target);
      std::optional<content::RoadGraph::Route> route;
      if (to) route = graph->route(*from, *to);
      if (route) {
        goal_object_ = target;
        const float height = bus->position().y;
        for (glm::vec2 p : graph->path(*route, at, *to)) path_.push_back({p.x, height, p.y});
        for (std::size_t i = 1; i < path_.size(); ++i)
          distance_ += glm::length(flat(path_[i]) - flat(path_[i - 1]));
        FindNextTurn();
      } else {
        goal_ = Goal::None;
      }
    }
  }
  if (line) {
    line->points = path_;
    line->active = !path_.empty();
  }
  Show();
}

void RouteGuide::FindNextTurn() {
  float along = 0.0f;
  for (std::size_t i = 1; i + 1 < path_.size(); ++i) {
    const glm::vec2 a = flat(path_[i - 1]), b = flat(path_[i]), c = flat(path_[i + 1]);
    along += glm::length(b - a);
    if (glm::length(b - a) < 0.5f || glm::length(c - b) < 0.5f) continue;
    const float bend = content::wrap_degrees(content::yaw_of(c - b) - content::yaw_of(b - a));
    if (std::fabs(bend) < turn_degrees) continue;
    // Yaw grows clockwise seen from above (+z ahead, +x to the right).
    turn_ = bend > 0.0f ? Turn::Right : Turn::Left;
    turn_distance_ = along;
    return;
  }
  turn_ = distance_ <= arrive_metres ? Turn::Arrive : Turn::Straight;
  turn_distance_ = distance_;
}

std::string RouteGuide::TurnWords(Turn turn, float metres) {
  char buf[64];
  const int m = static_cast<int>(std::lround(std::max(0.0f, metres) / 10.0f) * 10);
  switch (turn) {
    case Turn::Left:
      std::snprintf(buf, sizeof buf, "Turn left in %d m", m);
      return buf;
    case Turn::Right:
      std::snprintf(buf, sizeof buf, "Turn right in %d m", m);
      return buf;
    case Turn::Straight:
      std::snprintf(buf, sizeof buf, "Straight on for %d m", m);
      return buf;
    case Turn::Arrive:
      return "Stop in the bay ahead";
    case Turn::None:
      break;
  }
  return "";
}

std::string RouteGuide::DistanceWords(Goal goal, float metres) {
  char buf[64];
  const int m = static_cast<int>(std::lround(std::max(0.0f, metres)));
  switch (goal) {
    case Goal::Stop:
      std::snprintf(buf, sizeof buf, "Next stop %d m", m);
      return buf;
    case Goal::FuelStation:
      std::snprintf(buf, sizeof buf, "Fuel station %d m", m);
      return buf;
    case Goal::None:
      break;
  }
  return "";
}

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
      default:
        arrow->sprite = "arrow_up";
        break;
    }
  }
  if (engine::Text* t = turn_text.get()) t->text = TurnWords(turn_, turn_distance_);
  if (engine::Text* t = distance_text.get()) t->text = DistanceWords(goal_, distance_);
}
