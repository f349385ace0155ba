// The way shown to a player: on every level the route guidance leads along
// the road lanes from the bus to the bay of the active stop, follows the bus
// when it strays, and leads to a fuel station while the tank is low.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/runtime.hpp"
#include "game/content/road_graph.hpp"
#include "game/guide/bay_highlight.hpp"
#include "game/guide/route_arrow.hpp"
#include "game/guide/route_guide.hpp"
#include "game/guide/tutorial_coach.hpp"
#include "game/hud/boarding_panel.hpp"
#include "game/hud/speedometer.hpp"
#include "game/mission/game_controller.hpp"
#include "game/scenes/game_scenes.hpp"
#include "game/scenes/session.hpp"
#include "game/scenes/tests/test_session.hpp"
#include "game/state/game_manager.hpp"
#include "packages/minimap/minimap.hpp"

namespace {

using engine::GameObject;

class Guide : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    session = scenes::Session::open(scenes_test::test_options(), &error);
    ASSERT_TRUE(session) << error;
    graph = content::RoadGraph(session->content().city.roads);
  }
  engine::Runtime& rt() { return session->runtime(); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) rt().step(1.0 / 60.0);
  }
  RouteGuide& open_level(int level) {
    GameManager::Instance().mission_no = level;
    rt().load_scene_now(scenes::kGameplayScene);
    frames(2);
    RouteGuide* guide = rt().scene()->find_components<RouteGuide>().front();
    guide->Replan();
    return *guide;
  }
  GameObject* active_stop() {
    for (const auto& s : GameManager::Instance().bus_stops)
      if (s && s->active_in_hierarchy()) return s.get();
    return nullptr;
  }
  // Every stretch of the line runs along one lane of the road graph (the
  // first starts wherever the bus is, so it only has to end on one).
  void expect_on_lanes(const std::vector<glm::vec3>& path) {
    auto on_lane = [&](glm::vec2 p, int lane) {
      const auto& l = graph.lanes()[static_cast<std::size_t>(lane)];
      const glm::vec2 rel = p - l.start;
      const float along = glm::dot(rel, l.dir);
      const float across = std::fabs(rel.x * l.dir.y - rel.y * l.dir.x);
      return across < 0.5f && along > -graph.half_width() * 2 &&
             along < l.length + graph.half_width() * 2;
    };
    for (std::size_t i = 2; i < path.size(); ++i) {
      const glm::vec2 a{path[i - 1].x, path[i - 1].z}, b{path[i].x, path[i].z};
      bool found = false;
      for (std::size_t k = 0; k < graph.lanes().size() && !found; ++k)
        found = on_lane(a, static_cast<int>(k)) && on_lane(b, static_cast<int>(k));
      EXPECT_TRUE(found) << "stretch " << i << " (" << a.x << "," << a.y << ") -> (" << b.x << ","
                         << b.y << ") is on no lane";
    }
  }
  std::unique_ptr<scenes::Session> session;
  content::RoadGraph graph;
};

TEST_F(Guide, EveryLevelShowsTheWayFromTheStartToTheFirstStop) {
  for (int level = 0; level < GameManager::Instance().totalMissions; ++level) {
    SCOPED_TRACE("level " + std::to_string(level + 1));
    RouteGuide& guide = open_level(level);
    GameObject* stop = active_stop();
    ASSERT_TRUE(stop);
    EXPECT_EQ(guide.goal(), RouteGuide::Goal::Stop);
    EXPECT_EQ(guide.goal_object(), stop);
    ASSERT_GE(guide.path().size(), 2u);
    const glm::vec3 end = guide.path().back();
    EXPECT_LT(glm::length(glm::vec2(end.x - stop->position().x, end.z - stop->position().z)),
              graph.half_width())
        << "the line ends at the stop's bay";
    expect_on_lanes(guide.path());
    EXPECT_GT(guide.distance(), 0.0f);
    EXPECT_NE(guide.next_turn(), RouteGuide::Turn::None);
    // The maps draw what the guide found.
    auto* line = rt().scene()->find_components<minimap::MapRoute>().front();
    EXPECT_TRUE(line->active);
    EXPECT_EQ(line->points.size(), guide.path().size());
    // And the HUD reads it out.
    auto* panel = rt().scene()->find("RoutePanel", true);
    ASSERT_TRUE(panel);
    frames(1);
    EXPECT_TRUE(panel->active_self());
    // The metres to the stop along the way, not as the crow flies.
    auto* distance = rt().scene()->find("RouteDistanceText", true)->get_component<engine::Text>();
    EXPECT_EQ(distance->text, RouteGuide::DistanceWords(RouteGuide::Goal::Stop, guide.distance()));
  }
}

TEST_F(Guide, TheWayFollowsABusThatStraysAndLeadsToFuelWhenTheTankIsLow) {
  RouteGuide& guide = open_level(3);
  GameController& gc = *rt().scene()->find_components<GameController>().front();
  const float first = guide.distance();
  const std::vector<glm::vec3> before = guide.path();

  // Put the bus on another street, facing along it.
  GameObject& bus = *gc.bus;
  const auto& lane = graph.lanes()[graph.lanes().size() / 2];
  const glm::vec2 somewhere =
      graph.point(static_cast<int>(graph.lanes().size() / 2), lane.length * 0.5f);
  bus.set_position({somewhere.x, bus.position().y, somewhere.y});
  bus.set_rotation(glm::angleAxis(glm::radians(lane.yaw), glm::vec3(0, 1, 0)));
  frames(40);  // past the guide's re-plan interval
  ASSERT_GE(guide.path().size(), 2u);
  EXPECT_LT(glm::length(guide.path().front() - bus.position()), 1.0f)
      << "the line starts at the bus";
  EXPECT_EQ(guide.goal(), RouteGuide::Goal::Stop);
  EXPECT_NE(guide.distance(), first);
  EXPECT_EQ(guide.path().back(), before.back()) << "still to the same stop";
  expect_on_lanes(guide.path());

  // Low on fuel with no coins to buy any: the station is no way to show.
  gc.fuel = 20.0f;
  rt().prefs().set_int("UserEarning", 0);
  guide.Replan();
  EXPECT_EQ(guide.goal(), RouteGuide::Goal::Stop);
  rt().prefs().set_int("UserEarning", 1000);
  guide.Replan();
  EXPECT_EQ(guide.goal(), RouteGuide::Goal::FuelStation);
  ASSERT_TRUE(guide.goal_object());
  EXPECT_EQ(guide.goal_object()->tag(), "FuelStation");
  expect_on_lanes(guide.path());
}

// A player follows the line. From a bus off its lane the line leads back
// into the lane just ahead, not diagonally over the kerb to the far corner;
// and half way round a corner the way stays the one planned, instead of
// being worked out afresh from the road the bus is leaving (round the block).
TEST_F(Guide, TheLineLeadsIntoTheLaneAndHoldsThroughATurn) {
  RouteGuide& guide = open_level(2);
  GameController& gc = *rt().scene()->find_components<GameController>().front();
  GameObject& bus = *gc.bus;
  const std::vector<glm::vec3> planned = guide.path();
  ASSERT_GE(planned.size(), 3u);
  ASSERT_TRUE(guide.next_turn() == RouteGuide::Turn::Left ||
              guide.next_turn() == RouteGuide::Turn::Right);
  const RouteGuide::Turn turn = guide.next_turn();
  // The corner of the first turn: the point of the line that far along it.
  std::size_t k = 1;
  for (float along = 0.0f; k + 1 < planned.size(); ++k) {
    along += glm::length(planned[k] - planned[k - 1]);
    if (along >= guide.turn_distance() - 0.5f) break;
  }
  const glm::vec2 a{planned[k - 1].x, planned[k - 1].z}, corner{planned[k].x, planned[k].z},
      after{planned[k + 1].x, planned[k + 1].z};
  const glm::vec2 in = glm::normalize(corner - a), out = glm::normalize(after - corner);
  auto place = [&](glm::vec2 p, glm::vec2 dir) {
    bus.set_position({p.x, bus.position().y, p.y});
    bus.set_rotation(glm::angleAxis(glm::radians(content::yaw_of(dir)), glm::vec3(0, 1, 0)));
    guide.Replan();
  };

  // Five metres to the kerb side of the lane, 40 m before the corner.
  const glm::vec2 kerb_side{in.y, -in.x};
  place(corner - in * 40.0f + kerb_side * 5.0f, in);
  ASSERT_GE(guide.path().size(), 3u);
  const glm::vec2 join{guide.path()[1].x, guide.path()[1].z};
  EXPECT_LT(glm::length(join - glm::vec2(bus.position().x, bus.position().z)), 15.0f)
      << "the line rejoins the lane just ahead of the bus";
  expect_on_lanes(guide.path());
  EXPECT_EQ(guide.next_turn(), turn) << "the way back into the lane is no turn";
  EXPECT_NEAR(guide.turn_distance(), 40.0f, 6.0f) << "the turn is still the corner's";

  // Half way round the corner, heading between the two roads.
  const float before = guide.distance();
  place(corner + out * 3.0f - in * 1.0f, glm::normalize(in + out));
  EXPECT_LT(guide.distance(), before) << "the way did not start again round the block";
  EXPECT_EQ(guide.path().back(), planned.back());
}

// The next stop's bay lights up once the bus is within 60 m of it, and no
// other stop's does, however near the bus is to it.
TEST_F(Guide, TheNextStopsBayLightsUpWithinSixtyMetres) {
  open_level(1);
  GameController& gc = *rt().scene()->find_components<GameController>().front();
  GameObject& bus = *gc.bus;
  GameObject* next = active_stop();
  ASSERT_TRUE(next);
  GameObject* next_lit = next->find_child(BayHighlight::kChild);
  ASSERT_TRUE(next_lit);
  std::vector<GameObject*> others;
  for (const auto& s : GameManager::Instance().bus_stops)
    if (s && s.get() != next) {
      ASSERT_TRUE(s->find_child(BayHighlight::kChild));
      others.push_back(s.get());
    }
  ASSERT_FALSE(others.empty());
  // On the road behind the bay, facing it, `metres` from its middle.
  auto behind = [&](GameObject& stop, float metres) {
    const glm::vec3 bay = stop.find_child(BayHighlight::kChild)->position();
    const glm::vec3 back = -stop.forward();
    bus.set_position({bay.x + back.x * metres, bus.position().y, bay.z + back.z * metres});
    bus.set_rotation(stop.rotation());
    frames(1);
  };
  const struct {
    float metres;
    bool lit;
  } cases[] = {{20.0f, true}, {55.0f, true}, {65.0f, false}, {150.0f, false}};
  for (const auto& c : cases) {
    behind(*next, c.metres);
    EXPECT_EQ(next_lit->active_self(), c.lit) << c.metres << " m from the next stop";
    for (GameObject* o : others)
      EXPECT_FALSE(o->find_child(BayHighlight::kChild)->active_self()) << o->name();
  }
  // Beside a stop later on the route: its bay stays dark, and so does the
  // next one's, far off now.
  behind(*others.back(), 20.0f);
  EXPECT_FALSE(others.back()->find_child(BayHighlight::kChild)->active_self());
  EXPECT_FALSE(next_lit->active_self());
}

// The arrow over the bus points along the way: straight on down a long
// road, round to the side of the turn as the corner comes up, and it
// leaves the last metres to the lit bay.
TEST_F(Guide, TheArrowOverTheBusTurnsWithTheWay) {
  RouteGuide& guide = open_level(2);
  GameController& gc = *rt().scene()->find_components<GameController>().front();
  RouteArrow& arrow = *rt().scene()->find_components<RouteArrow>().front();
  GameObject& bus = *gc.bus;
  const std::vector<glm::vec3> planned = guide.path();
  ASSERT_GE(planned.size(), 3u);
  const RouteGuide::Turn turn = guide.next_turn();
  ASSERT_TRUE(turn == RouteGuide::Turn::Left || turn == RouteGuide::Turn::Right);
  std::size_t k = 1;
  for (float along = 0.0f; k + 1 < planned.size(); ++k) {
    along += glm::length(planned[k] - planned[k - 1]);
    if (along >= guide.turn_distance() - 0.5f) break;
  }
  const glm::vec2 corner{planned[k].x, planned[k].z};
  const glm::vec2 in = glm::normalize(corner - glm::vec2(planned[k - 1].x, planned[k - 1].z));
  auto place = [&](float before) {
    const glm::vec2 p = corner - in * before;
    bus.set_position({p.x, bus.position().y, p.y});
    bus.set_rotation(glm::angleAxis(glm::radians(content::yaw_of(in)), glm::vec3(0, 1, 0)));
    guide.Replan();
    frames(45);  // the arrow swings round over a few tenths of a second
  };
  place(45.0f);
  ASSERT_TRUE(arrow.showing());
  EXPECT_LT(std::fabs(arrow.turn_degrees()), 15.0f) << "straight on, 45 m before the corner";
  // Over the roof: above the bus, not in front of the road.
  const glm::vec3 over = bus.inverse_transform_point(arrow.game_object().position());
  EXPECT_GT(over.y, bus.find_child("GuideArrow")->local_position().y);
  EXPECT_LT(std::fabs(over.x), 0.5f);
  place(8.0f);
  ASSERT_TRUE(arrow.showing());
  if (turn == RouteGuide::Turn::Left)
    EXPECT_LT(arrow.turn_degrees(), -35.0f) << "a left turn just ahead";
  else
    EXPECT_GT(arrow.turn_degrees(), 35.0f) << "a right turn just ahead";

  // Near the stop the lit bay shows the way.
  GameObject* stop = active_stop();
  ASSERT_TRUE(stop);
  const glm::vec3 back = stop->position() - stop->forward() * 30.0f;
  bus.set_position({back.x, bus.position().y, back.z});
  bus.set_rotation(stop->rotation());
  guide.Replan();
  frames(2);
  ASSERT_EQ(guide.goal(), RouteGuide::Goal::Stop);
  ASSERT_LT(guide.distance(), arrow.hand_over_metres);
  EXPECT_FALSE(arrow.showing());
  EXPECT_FALSE(arrow.shape->active_self());
}

TEST(GuideWords, TheHudSaysTheTurnAndTheDistanceAsADriverReadsThem) {
  using T = RouteGuide::Turn;
  EXPECT_EQ(RouteGuide::TurnWords(T::Left, 123.0f), "Turn left in 120 m");
  EXPECT_EQ(RouteGuide::TurnWords(T::Right, 6.0f), "Turn right in 10 m");
  EXPECT_EQ(RouteGuide::TurnWords(T::Straight, 240.4f), "Straight on for 240 m");
  EXPECT_EQ(RouteGuide::TurnWords(T::Arrive, 12.0f), "Stop in the bay ahead");
  EXPECT_EQ(RouteGuide::DistanceWords(RouteGuide::Goal::Stop, 341.6f), "Next stop 342 m");
  EXPECT_EQ(RouteGuide::DistanceWords(RouteGuide::Goal::FuelStation, 80.0f), "Fuel station 80 m");
  EXPECT_EQ(RouteGuide::DistanceWords(RouteGuide::Goal::None, 80.0f), "");
}

TEST(GuideWords, TheCoachNamesTheControlsInUse) {
  using S = TutorialCoach::Step;
  EXPECT_EQ(TutorialCoach::Words(S::Drive, false), "Press W / Up to drive");
  EXPECT_EQ(TutorialCoach::Words(S::Drive, true), "Hold the pedal on the right to drive");
  EXPECT_EQ(TutorialCoach::Words(S::OpenDoors, false), "Press E to open the doors");
  EXPECT_EQ(TutorialCoach::Words(S::OpenDoors, true), "Tap Door to open the doors");
  EXPECT_EQ(TutorialCoach::Words(S::None, true), "");
}

TEST(GuideWords, TheBoardingPanelCountsBothWays) {
  EXPECT_EQ(BoardingPanel::Words(3, 0), "Getting on: 3");
  EXPECT_EQ(BoardingPanel::Words(0, 2), "Getting off: 2");
  EXPECT_EQ(BoardingPanel::Words(1, 4), "Getting on: 1   Getting off: 4");
  EXPECT_EQ(BoardingPanel::Words(0, 0), "Everyone is in place");
}

TEST(GuideWords, TheSpeedometerReadsThePlayersUnitsAndTheGear) {
  EXPECT_EQ(Speedometer::SpeedWords(0.0f), "0 km/h");
  EXPECT_EQ(Speedometer::SpeedWords(13.9f), "50 km/h");
  EXPECT_EQ(Speedometer::SpeedWords(-2.0f), "7 km/h");
  EXPECT_EQ(Speedometer::SpeedWords(13.9f, saved_settings::SpeedUnit::Mph), "31 mph");
  EXPECT_EQ(Speedometer::SpeedWords(-2.0f, saved_settings::SpeedUnit::Mph), "4 mph");
  EXPECT_EQ(Speedometer::Gear(5.0f, false), "D");
  EXPECT_EQ(Speedometer::Gear(-0.2f, false), "D");
  EXPECT_EQ(Speedometer::Gear(-2.0f, false), "R");
  EXPECT_EQ(Speedometer::Gear(0.0f, true), "R");
}

}  // namespace
