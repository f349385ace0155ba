// Broken or missing scene data at the bus: each case is logged once and the
// game goes on in a sensible way instead of crashing or sticking.

#include <string>
#include <vector>

#include "game/bus/tests/bus_world.hpp"

namespace bus_test {
namespace {

TEST(SceneData, AStopWithoutThisBussBayServesTheBusWhereItStands) {
  WorldSetup setup;
  // The number at the end of the bus's name selects its bay, so this bus looks for BusPos4, which
  // the list below leaves out.
  setup.bus_name = "KivBus4";
  setup.bays = {1, 2, 3};
  World w(setup);
  w.Enter(w.stops[0]);
  // Parking falls 4 s after the bus enters. Stopping at 3.95 s and running 0.1 s more brackets
  // that moment, so a snap to some other bay would show up as a jump in position.
  w.Run(3.95);
  const glm::vec3 before = w.bus->position();
  w.Run(0.1);
  EXPECT_TRUE(w.Parked());
  EXPECT_TRUE(w.DoorButtonShown());
  EXPECT_NEAR(glm::distance(w.bus->position(), before), 0.0f, 0.02f);
  EXPECT_EQ(w.rt.log().count("stop StopA(Clone) has no BusPos4; the bus is served where it stands"),
            1);
  // The visit goes on as usual.
  w.gc->Buttons("OpenDoor");
  // Two passengers board and take two of the six seats, which shows that boarding works without a
  // bay.
  EXPECT_EQ(w.bc->free_seats().size(), 4u);
}

TEST(SceneData, AStopWithoutACameraSpotLeavesTheDrivingCameraOn) {
  WorldSetup setup;
  setup.camera_position = false;
  World w(setup);
  w.ParkAt(w.stops[0]);
  EXPECT_TRUE(w.Parked());
  // Parking normally switches this camera off in favour of the stop's view.
  EXPECT_TRUE(w.camera->enabled());
  EXPECT_EQ(
      w.rt.log().count("stop StopA(Clone) has no CameraPosition; the driving camera stays on"), 1);
}

TEST(SceneData, APlaceholderWithFewSpotsSharesThem) {
  // Two spots for four passengers force some of them to share, and zero leaves nothing to draw
  // from.
  for (int spots : {2, 0}) {
    SCOPED_TRACE(spots);
    WorldSetup setup;
    setup.spots = spots;
    setup.passengers = 4;
    World w(setup);
    w.Serve(0);
    w.Serve(1);
    for (std::size_t i = 0; i < 4; ++i) {
      engine::GameObject* goal = w.Rider(i)->target.get();
      ASSERT_NE(goal, nullptr);
      if (spots == 0) {
        // Without any spot the placeholder itself becomes the goal, so the passengers still have
        // somewhere to walk.
        EXPECT_EQ(goal, w.placeholders[1]);
      } else {
        EXPECT_EQ(goal->parent(), w.placeholders[1]);
      }
    }
    // The shortage belongs to the stop, so it is reported once although four passengers get off.
    EXPECT_EQ(w.rt.log().count("stop placeholder StopPlace1 has " + std::to_string(spots) +
                               " standing spots; alighting passengers share them"),
              1);
  }
}

TEST(SceneData, WithNoSeatLeftABoarderKeepsWaitingAndNobodyElseIsAffected) {
  WorldSetup setup;
  setup.seats = 1;
  setup.passengers = 3;
  World w(setup);
  // Taken before the doors open, so the later comparison shows that a passenger left without a
  // seat has not moved at all.
  const glm::vec3 waiting2 = w.Rider(2)->game_object().position();
  w.Serve(0);
  EXPECT_TRUE(w.bc->free_seats().empty());
  EXPECT_EQ(w.Rider(0)->target.get(), w.Seat(0)) << "the first passenger drew the only seat";
  // Both remaining passengers find the pool empty. They get no target, no walk and no place under
  // the bus, and each is logged by name.
  for (std::size_t i : {1u, 2u}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(w.Rider(i)->target.get(), nullptr);
    EXPECT_FALSE(w.Rider(i)->isToWalk);
    EXPECT_EQ(w.Rider(i)->game_object().parent(), nullptr);
    EXPECT_EQ(w.rt.log().count("no free seat on KivBus1(Clone): Passenger" + std::to_string(i) +
                               " keeps waiting at StopA(Clone)"),
              1);
  }
  EXPECT_EQ(w.Rider(2)->game_object().position(), waiting2);
  // With the pool empty, the rider still gets off at its stop.
  w.Run(5.0);
  // Getting off needs a standing spot, not a seat, so the empty pool must not hold the rider on
  // board.
  w.ParkAt(w.stops[1]);
  w.gc->Buttons("OpenDoor");
  EXPECT_FALSE(w.Rider(0)->going_to_seat());
  EXPECT_EQ(w.Rider(0)->game_object().parent(), nullptr);
  EXPECT_EQ(w.Rider(0)->target->parent(), w.placeholders[1]);
}

TEST(SceneData, AStopWithoutADwellTimeGivesTheDoorButtonBackAtOnce) {
  WorldSetup setup;
  setup.stopTimer = {};
  World w(setup);
  w.ParkAt(w.stops[0]);
  w.gc->Buttons("OpenDoor");
  EXPECT_FALSE(w.DoorButtonShown());
  // The button is hidden by the tap even with no time to wait, and comes back within the next
  // frames instead of inside the same call.
  w.Frames(2);
  EXPECT_TRUE(w.DoorButtonShown());
  EXPECT_EQ(w.rt.log().count("route has no dwell time for stop 0; the door button returns at once"),
            1);
}

TEST(SceneData, AMissingStopOfTheRouteIsPassedOver) {
  WorldSetup setup;
  setup.stops = {"StopA", "", "StopB"};  // the middle one has no template
  // Each stop has a different time, so the moment the button returns tells which entry was used.
  setup.stopTimer = {1.0f, 2.0f, 3.0f};
  World w(setup);
  // The missing stop keeps its place in the list as a null entry. Closing it up would shift the
  // later stops away from their dwell times.
  ASSERT_EQ(GameManager::Instance().bus_stops.size(), 3u);
  ASSERT_EQ(w.stops[1], nullptr);
  w.Serve(0);
  // Closing the doors at stop 0 moves the index past the null entry, from 0 straight to 2.
  EXPECT_EQ(w.bc->stop_index(), 2);
  EXPECT_TRUE(w.stops[2]->active_self());
  w.ParkAt(w.stops[2]);
  w.gc->Buttons("OpenDoor");
  const double opened = w.rt.time();
  // If the gap had been closed up, stop 2 would have used the second entry and shown the button
  // after 2 s.
  w.RunUntil(opened, 2.9);
  EXPECT_FALSE(w.DoorButtonShown()) << "stop 2's own dwell time applies";
  w.RunUntil(opened, 3.05);
  EXPECT_TRUE(w.DoorButtonShown());
  w.gc->Buttons("OpenDoor");
  EXPECT_TRUE(w.gc->isMissionComplete);
}

TEST(SceneData, AStopRemovedDuringTheBlackoutIsNotParkedAt) {
  World w;
  w.Enter(w.stops[0]);
  // At 3.5 s the screen is already black but the bus is not parked until 4 s, so the stop vanishes
  // between the two steps of one visit.
  w.Run(3.5);
  w.scene().destroy(*w.stops[0]);
  w.Run(1.0);
  EXPECT_FALSE(w.Parked());
  EXPECT_FALSE(w.DoorButtonShown());
  EXPECT_EQ(w.rt.log().count("bus: nothing to park at (stop or controller missing); visit skipped"),
            1);
}

// A bus in a scene that has none of what it expects: no controller, no
// level, no rigid body, no animator.
TEST(SceneData, ABusAloneInAnEmptySceneLogsOnceAndCarriesOn) {
  engine::Runtime rt;
  rt.log().set_echo(false);
  // The manager is a single shared instance, so the route and tutorial flag left by an earlier
  // test are cleared before the bare scene is built.
  GameManager::Instance().bus_stops.clear();
  GameManager::Instance().isHowToPlay = false;
  rt.register_scene("Bare", [](engine::Scene&) {});
  engine::Scene& scene = rt.load_scene_now("Bare");
  BusController* bc;
  engine::GameObject* stop;
  engine::GameObject* water;
  {
    auto guard = scene.building();
    engine::GameObject& bus = scene.create("KivBus1(Clone)");
    bc = &bus.add_component<BusController>();
    // An empty entry stands in the seat list, which must be dropped from the pool and not counted
    // as a free seat.
    bc->seats.push_back(engine::Ref<engine::GameObject>{});
    stop = &scene.create("StopA(Clone)");
    stop->set_tag("BusStation");
    stop->set_position({0, 0, 50});
    stop->add_component<engine::BoxCollider>().is_trigger = true;
    water = &scene.create("Lake");
    water->set_tag("Water");
    water->set_position({0, 0, -50});
    water->add_component<engine::BoxCollider>().is_trigger = true;
  }
  rt.step(kFrame);
  // The second round repeats every failing call, so the counts below tell a message logged once
  // from one logged per visit.
  for (int visit = 0; visit < 2; ++visit) {
    // The bus has no collider or body here, so the trigger calls are made by hand.
    bc->OnTriggerEnter(*stop->get_component<engine::Collider>());
    bc->OnTriggerEnter(*water->get_component<engine::Collider>());
    // These frames let the parking wait run out, so the visit gets as far as finding nothing to
    // park at.
    for (int i = 0; i < 300; ++i) rt.step(kFrame);
    bc->OpenDoor();
    bc->CloseDoor();
    bc->HeadLights(true);
  }
  EXPECT_TRUE(stop->active_self()) << "nothing parked without a controller";
  EXPECT_TRUE(bc->free_seats().empty());
  for (const char* line : {
           "no object GameController with a GameController in the scene",
           "bus KivBus1(Clone) has no rigid body; it counts as at rest",
           "bus KivBus1(Clone) has an empty seat entry; it is left out",
           "bus: nothing to park at (stop or controller missing); visit skipped",
           "bus KivBus1(Clone) has no animator for its doors",
           "bus KivBus1(Clone) has no headlight object",
       }) {
    EXPECT_EQ(rt.log().count(line), 1) << line;
  }
}

}  // namespace
}  // namespace bus_test
