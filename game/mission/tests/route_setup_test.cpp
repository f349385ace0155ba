// The route set-up of a level object: passengers placed, woken and assigned
// their stops, the stop objects created with only the first one active.

#include <string>
#include <vector>

#include "engine/anim/animator.hpp"
#include "engine/core/runtime.hpp"
#include "game/bus/bus_passanger.hpp"
#include "game/mission/mission_handler.hpp"
#include "game/mission/tests/gameplay_fixture.hpp"
#include "game/state/game_manager.hpp"

namespace gameplay_test {
namespace {

// A level object on its own, inactive like every level in the scene.
class RouteSetUp : public ::testing::Test {
 protected:
  // Loads an empty scene at once; the level objects are added by Build afterwards, so one test can
  // build several routes in the same scene.
  RouteSetUp() {
    rt.log().set_echo(false);
    rt.log().set_capture(true);
    ResetGameState();
    for (const char* name : {"StopA", "StopB", "NewStopD", "NewStopE", "NewStopF"}) {
      const std::string stop = name;
      rt.register_template("Stops/" + stop, [stop](engine::Scene& s) -> engine::GameObject& {
        return BuildStop(s, stop);
      });
    }
    rt.register_scene("GamePlay", [](engine::Scene&) {});
    scene = &rt.load_scene_now("GamePlay");
  }
  ~RouteSetUp() override { ResetGameState(); }

  // A route with `passengers` passengers (the scene gave them stops "X" and
  // "Y" and left them asleep), `waiting_points` of them with a waiting point,
  // and the given stop templates.
  void Build(int passengers, int waiting_points, const std::vector<std::string>& stops) {
    // The guard lives until Build returns, so it covers the objects and the filling of their
    // fields.
    auto guard = scene->building();
    level = &scene->create("Level");
    // Switched off before the component is added, so the set-up waits for Activate and finds the
    // lists filled.
    level->set_active(false);
    route = &level->add_component<MissionHandler>();
    route->passanger.clear();
    route->passanger_pos.clear();
    route->busstops.clear();
    route->busstops_pos.clear();
    // Makes Pick and Drop refer to the newest route when a test calls Build again.
    riders.clear();
    for (int i = 0; i < passengers; ++i) {
      engine::GameObject& p = scene->create("Passenger" + std::to_string(i));
      p.set_active(false);
      // Each rider gets a spot of its own, z = -1 for the first and -2 for the second, so a rider
      // that was not moved can be recognised.
      p.set_position({0, 0, -1.0f - static_cast<float>(i)});
      auto& rider = p.add_component<BusPassanger>();
      // Marker values: a rider the set-up does not assign still reads "X" and "Y" afterwards.
      rider.pickStop = "X";
      rider.dropStop = "Y";
      // Walking is switched on here and on the animator, so that the tests can see the set-up
      // switch it off.
      rider.isToWalk = true;
      auto& anim = p.add_component<engine::Animator>();
      anim.set_bool("Walk", true);
      rider.anim = &anim;
      route->passanger.push_back(p.ref());
      riders.push_back(&rider);
    }
    for (int i = 0; i < waiting_points; ++i) {
      engine::GameObject& w = scene->create("Wait" + std::to_string(i), level);
      // Point i lies at x = 5 + i with a yaw of 45, values no rider starts with, so a match shows
      // that the rider was placed.
      w.set_position({5.0f + static_cast<float>(i), 0, 7});
      w.set_euler_angles({0, 45, 0});
      route->passanger_pos.push_back(w.ref());
    }
    for (std::size_t k = 0; k < stops.size(); ++k) {
      route->busstops.push_back(rt.find_template("Stops/" + stops[k]));
      engine::GameObject& place = scene->create("Place" + std::to_string(k), level);
      // Counting from k + 1 keeps the first place off the origin too; a stop left at the origin
      // would otherwise pass for a placed one.
      place.set_position({100.0f * static_cast<float>(k + 1), 0, 3});
      place.set_euler_angles({0, 180, 0});
      route->busstops_pos.push_back(place.ref());
    }
  }
  // The index must be stored before the level is switched on, because the set-up reads it during
  // that activation.
  void Activate(int mission_no) {
    GameManager::Instance().mission_no = mission_no;
    level->set_active(true);
  }
  std::string Pick(int i) const { return riders[static_cast<std::size_t>(i)]->pickStop; }
  std::string Drop(int i) const { return riders[static_cast<std::size_t>(i)]->dropStop; }

  engine::Runtime rt;
  engine::Scene* scene = nullptr;
  engine::GameObject* level = nullptr;
  MissionHandler* route = nullptr;
  std::vector<BusPassanger*> riders;
};

// The expected names follow from the level index, not from the route's stops: the routes here hold
// just StopA and StopB, yet level 10 assigns NewStopD, NewStopE and NewStopF. Position in the list
// matters as well; at level 10 the third rider alone gets off at NewStopE.
TEST_F(RouteSetUp, LevelTableAssignsBoardingAndDropOffStops) {
  const std::string A = "StopA(Clone)", B = "StopB(Clone)", D = "NewStopD(Clone)",
                    E = "NewStopE(Clone)", F = "NewStopF(Clone)", X = "X", Y = "Y";
  struct Case {
    int level;
    std::vector<std::string> pick;
    std::vector<std::string> drop;
  };
  // Levels 12 and 14 are given more riders than they assign. At level 12 the first six get stops,
  // and riders 6 and 7 keep "X" and "Y" but are still woken.
  const Case cases[] = {
      {0, {A, A, A}, {B, B, B}},
      {4, {A, A}, {B, B}},
      {5, {A, A, A, D, D}, {B, B, B, B, B}},
      {6, {A, A, D, D}, {B, B, B, B}},
      {7, {A, A, A, D}, {B, B, B, B}},
      {9, {A, A, A, D, D}, {B, B, B, B, B}},
      {10, {D, D, D, F}, {B, B, E, B}},
      {12, {D, D, D, F, F, F, X, X}, {B, B, E, B, B, B, Y, Y}},
      {14, {D, D, D, F, F, F, X}, {B, B, E, B, B, B, Y}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    const int n = static_cast<int>(c.pick.size());
    // As many waiting points as riders, so placement has no gaps here; a shortage has its own
    // test.
    Build(n, n, {"StopA", "StopB"});
    Activate(c.level);
    for (int i = 0; i < n; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(Pick(i), c.pick[static_cast<std::size_t>(i)]);
      EXPECT_EQ(Drop(i), c.drop[static_cast<std::size_t>(i)]);
      EXPECT_TRUE(riders[static_cast<std::size_t>(i)]->game_object().active_self());
      EXPECT_FALSE(riders[static_cast<std::size_t>(i)]->isToWalk);
      EXPECT_FALSE(riders[static_cast<std::size_t>(i)]
                       ->game_object()
                       .get_component<engine::Animator>()
                       ->get_bool("Walk"));
    }
  }
}

// The walk is stopped on the animator the passenger itself drives, even when
// its object carries another one (a prop's, say) ahead of it.
TEST_F(RouteSetUp, WakingStopsTheWalkOnThePassengersOwnAnimator) {
  Build(2, 2, {"StopA", "StopB"});
  std::vector<engine::Animator*> models;
  for (BusPassanger* rider : riders) {
    auto guard = scene->building();
    // The rider's object keeps the animator from Build, while rider->anim now points at this
    // child's. Set-up code that looked the animator up on the rider's object would stop the wrong
    // one and leave this "Walk" true.
    engine::GameObject& model = scene->create("Model", &rider->game_object());
    auto& anim = model.add_component<engine::Animator>();
    anim.set_bool("Walk", true);
    rider->anim = &anim;
    models.push_back(&anim);
  }
  Activate(1);
  for (engine::Animator* anim : models) EXPECT_FALSE(anim->get_bool("Walk"));
}

TEST_F(RouteSetUp, LogLinesOfTheChattyLevels) {
  Build(5, 5, {"StopA", "StopB"});
  Activate(8);
  EXPECT_EQ(rt.log().count("5"), 5);

  // Cleared between the parts, so each count covers one activation.
  rt.log().clear();
  // No waiting points this time: the single "Called" line is expected even when there is nowhere
  // to place the four riders.
  Build(4, 0, {"StopA", "StopB"});
  Activate(11);
  EXPECT_EQ(rt.log().count("Called"), 1);

  rt.log().clear();
  // One rider but three stops, so the three pairs of lines can be tied to the stops and not to the
  // riders.
  Build(1, 1, {"StopA", "StopB", "NewStopD"});
  Activate(3);
  const std::vector<std::string> expected = {"Mission 1",    "StopA(Clone)", "Mission 1",
                                             "StopB(Clone)", "Mission 1",    "NewStopD(Clone)"};
  std::vector<std::string> route_lines;
  // Keeps the exact text "Mission 1" and lines holding an instance name; other engine output may
  // appear without breaking the comparison.
  for (const std::string& line : rt.log().lines())
    if (line == "Mission 1" || line.find("(Clone)") != std::string::npos)
      route_lines.push_back(line);
  EXPECT_EQ(route_lines, expected);
}

// A stop whose content says when it is put away, as stop-side walkers do.
class PutAwayNotice : public engine::Component {
 public:
  // The object's name ends in "(Clone)", so this line passes the same filter and its place in the
  // order is checked.
  void OnDisable() override { engine::log("put away " + game_object().name()); }
};

// The name line belongs to the stop as it was made, ahead of whatever its
// deactivation sets off.
TEST_F(RouteSetUp, LevelThreeNamesEachStopBeforeItIsPutAway) {
  // Registered before Build, which looks the templates up by name while filling the route.
  rt.register_template("Stops/Noisy", [](engine::Scene& s) -> engine::GameObject& {
    engine::GameObject& root = BuildStop(s, "Noisy");
    root.add_component<PutAwayNotice>();
    return root;
  });
  // The noisy stop comes second because the first one stays active and would give no notice.
  Build(1, 1, {"StopA", "Noisy"});
  Activate(3);
  const std::vector<std::string> expected = {"Mission 1", "StopA(Clone)", "Mission 1",
                                             "Noisy(Clone)", "put away Noisy(Clone)"};
  std::vector<std::string> route_lines;
  for (const std::string& line : rt.log().lines())
    if (line == "Mission 1" || line.find("(Clone)") != std::string::npos)
      route_lines.push_back(line);
  EXPECT_EQ(route_lines, expected);
}

TEST_F(RouteSetUp, StopsReplaceTheOldListAndOnlyTheFirstIsActive) {
  engine::GameObject& stale = scene->create("Stale");
  // Two old entries against three new stops: a set-up that appended would leave five.
  GameManager::Instance().bus_stops = {stale.ref(), stale.ref()};
  Build(1, 1, {"StopA", "NewStopD", "StopB"});
  Activate(5);

  // A reference to the live list, so the checks after the second activation see its current
  // content.
  const auto& stops = GameManager::Instance().bus_stops;
  ASSERT_EQ(stops.size(), 3u);
  const char* names[] = {"StopA(Clone)", "NewStopD(Clone)", "StopB(Clone)"};
  for (std::size_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    engine::GameObject* stop = stops[k].get();
    ASSERT_NE(stop, nullptr);
    EXPECT_EQ(stop->name(), names[k]);
    EXPECT_EQ(stop->active_self(), k == 0);
    EXPECT_EQ(stop->parent(), nullptr) << "not part of the level object";
    EXPECT_NEAR(glm::length(stop->position() - route->busstops_pos[k]->position()), 0.0f, 1e-3f);
    EXPECT_NEAR(stop->euler_angles().y, route->busstops_pos[k]->euler_angles().y, 1e-2f);
  }

  // The set-up belongs to the first activation only.
  level->set_active(false);
  // A set-up that ran again and appended would leave six entries here.
  level->set_active(true);
  EXPECT_EQ(GameManager::Instance().bus_stops.size(), 3u);
  EXPECT_EQ(scene->find("StopA(Clone)", true), stops[0].get());
}

TEST_F(RouteSetUp, PassengersWithoutAWaitingPointStayPutButStillRide) {
  // Rider 0 has a waiting point and moves to x = 5; riders 1 and 2 have none and stay at z = -2
  // and z = -3, yet are woken and given their stop.
  Build(3, 1, {"StopA", "StopB"});
  Activate(2);
  engine::GameObject& placed = riders[0]->game_object();
  EXPECT_NEAR(placed.position().x, 5.0f, 1e-4f);
  EXPECT_NEAR(placed.euler_angles().y, 45.0f, 1e-2f);
  for (int i : {1, 2}) {
    engine::GameObject& p = riders[static_cast<std::size_t>(i)]->game_object();
    EXPECT_NEAR(p.position().z, -1.0f - static_cast<float>(i), 1e-4f);
    EXPECT_TRUE(p.active_self());
    EXPECT_EQ(Pick(i), "StopA(Clone)");
  }
}

// After the last level the game state can hold 15: the placement still runs,
// but nobody is woken and no stop is made.
TEST_F(RouteSetUp, LevelIndicesWithoutARouteOnlyPlaceThePassengers) {
  for (int mission_no : {15, -1}) {
    SCOPED_TRACE(mission_no);
    engine::GameObject& stale = scene->create("Stale");
    // A left-over entry shows that the list is emptied even when no new stops follow.
    GameManager::Instance().bus_stops = {stale.ref()};
    Build(2, 2, {"StopA", "StopB"});
    Activate(mission_no);
    EXPECT_TRUE(GameManager::Instance().bus_stops.empty());
    EXPECT_EQ(scene->find("StopA(Clone)", true), nullptr);
    EXPECT_FALSE(riders[0]->game_object().active_self());
    EXPECT_EQ(Pick(0), "X");
    // The second waiting point is at x = 5 + 1 = 6, so placement went past the first rider.
    EXPECT_NEAR(riders[1]->game_object().position().x, 6.0f, 1e-4f);
  }
}

// A stop with no template keeps its place in the list, so the later stops
// stay on the indices of their placeholders and dwell times.
TEST_F(RouteSetUp, AMissingStopTemplateLeavesAnEmptyEntry) {
  Build(1, 1, {"StopA", "StopB", "NewStopD"});
  // Emptied after Build and before Activate, the moment the set-up reads the list.
  route->busstops[1] = nullptr;
  Activate(5);
  const auto& stops = GameManager::Instance().bus_stops;
  ASSERT_EQ(stops.size(), 3u);
  EXPECT_EQ(stops[1].get(), nullptr);
  ASSERT_NE(stops[2].get(), nullptr);
  EXPECT_EQ(stops[2]->name(), "NewStopD(Clone)");
  // The active stop is chosen by index 0, so the gap at index 1 must not wake the stop after it.
  EXPECT_FALSE(stops[2]->active_self());
}

TEST_F(RouteSetUp, ContinuingLooksTheBusUpByName) {
  // The bus has to exist before Activate, since the lookup by name happens during the set-up.
  scene->create("KivBus3");
  GameManager::Instance().is_continuou = true;
  GameManager::Instance().bus_name = "KivBus3";
  Build(1, 1, {"StopA"});
  Activate(1);
  ASSERT_NE(route->current_bus_object(), nullptr);
  EXPECT_EQ(route->current_bus_object()->name(), "KivBus3");
  EXPECT_TRUE(rt.log().contains("KivBus3"));
}

}  // namespace
}  // namespace gameplay_test
