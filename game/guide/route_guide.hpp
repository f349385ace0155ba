#pragma once
// Shows a player the way: the drive along the roads from the bus to the bay
// of the next stop (to the nearest fuel station instead while the tank is
// low), drawn as a line on the maps and read out on the HUD as the next turn
// and the distance left. A new player cannot be expected to know the city;
// the automated driver routes over the same graph.

#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/component.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/ref.hpp"
#include "engine/ui/ui.hpp"
#include "game/content/road_graph.hpp"
#include "game/state/saved_settings.hpp"
#include "packages/minimap/minimap.hpp"

class GameController;

class RouteGuide : public engine::Component {
 public:
  enum class Goal { None, Stop, FuelStation };
  // Rejoin: the bus is off the road; the way leads back onto it first.
  enum class Turn { None, Straight, Left, Right, Arrive, Rejoin };

  std::shared_ptr<const content::RoadGraph> graph;
  // The bus and its tank.
  engine::Ref<GameController> controller;
  // The line the maps draw.
  engine::Ref<minimap::MapRoute> line;
  // HUD: the next turn's arrow and words, the metres to the goal; the panel
  // holding them is hidden while there is no way to show.
  engine::Ref<engine::GameObject> panel;
  engine::Ref<engine::Image> turn_arrow;
  engine::Ref<engine::Text> turn_text;
  engine::Ref<engine::Text> distance_text;

  float low_fuel = 30.0f;  // below this the way leads to a fuel station
  // ... if the coins buy some fuel there (a step, with what the station
  // holds back); a station the player cannot pay at is no way to show.
  int fuel_coins = 150;
  float replan_seconds = 0.5f;  // the route is worked out again this often
  float turn_degrees = 30.0f;   // a bend sharper than this is a turn to show
  float arrive_metres = 25.0f;  // closer than this the HUD says the stop is here
  // The line rejoins the lane this far ahead of the bus, so a bus off its
  // lane (or half way round a corner) is led back into it, not across the
  // kerb toward the next corner.
  float lead_in_metres = 10.0f;
  // The way planned is kept while the bus stays this close to it and drives
  // along it; farther off, the way is worked out afresh from where it is.
  float stray_metres = 10.0f;

  void Update() override;
  // Works the way out now (a level change, a test); afresh, the way planned
  // is dropped first, as for a bus put somewhere new.
  void Replan(bool afresh = false);

  Goal goal() const { return goal_; }
  const engine::GameObject* goal_object() const { return goal_object_.get(); }
  // World points from the bus to the goal; empty when there is no way.
  const std::vector<glm::vec3>& path() const { return path_; }
  // Metres along the path.
  float distance() const { return distance_; }
  Turn next_turn() const { return turn_; }
  float turn_distance() const { return turn_distance_; }
  // The bus's middle this far past the kerb is off the road.
  float off_road_metres = 1.5f;

  // The bus is on no road.
  bool off_road() const { return off_road_; }
  // The bus has driven past the stop on its road: the way goes round.
  bool round_the_block() const { return round_the_block_; }

  // The words for a turn at a distance, as the HUD shows them, in the
  // lengths that go with the player's speed units (metres and kilometres
  // with km/h, yards and miles with mph).
  static std::string TurnWords(Turn turn, float metres,
                               saved_settings::SpeedUnit units = saved_settings::SpeedUnit::Kmh);
  static std::string DistanceWords(Goal goal, float metres,
                                   saved_settings::SpeedUnit units = saved_settings::SpeedUnit::Kmh,
                                   bool round_the_block = false);
  // A length as the HUD writes it; `step` rounds the short ones (10 for a
  // turn's distance, 1 for the goal's).
  static std::string LengthWords(float metres, saved_settings::SpeedUnit units, int step);

 private:
  engine::GameObject* Bus() const;
  engine::GameObject* ActiveStop() const;
  engine::GameObject* NearestStation(const content::RoadGraph::Place& from) const;
  std::optional<content::RoadGraph::Place> PlaceOf(const engine::GameObject& o) const;
  // The bus still follows the way planned: the line from it to the goal.
  bool FollowRoute(glm::vec2 at, glm::vec2 heading);
  // The line from the bus onto the way just worked out from where it is.
  void JoinRoute(glm::vec2 at);
  // path_: the bus, then the way from `along_first` metres into its first
  // stretch (the lead-in ahead of that).
  void LineFrom(float along_first);
  const char* RejoinSprite() const;
  // The way from the bus to `to`: from the lane it is on or, in a junction,
  // from any road into it, whichever is shortest (a bus into a junction can
  // still take the turn). route_ holds its line; false when there is none.
  bool PlanFrom(glm::vec2 at, float yaw, const content::RoadGraph::Place& to);
  void FindNextTurn();
  void Show();

  Goal goal_ = Goal::None;
  engine::Ref<engine::GameObject> goal_object_;
  std::vector<glm::vec3> path_;
  // The way planned along the lanes, from the bus's lane to the goal; the
  // stretches already driven are dropped as the bus passes them.
  std::vector<glm::vec2> route_;
  glm::vec2 first_dir_{0.0f};  // the lane's direction where the line joins it
  float distance_ = 0.0f;
  Turn turn_ = Turn::None;
  float turn_distance_ = 0.0f;
  bool off_road_ = false;
  bool round_the_block_ = false;
  double next_plan_ = 0.0;
};
