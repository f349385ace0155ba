// The stop visit: the parking wait and blackout, the snap into the bay, the
// doors and the door button, the seat pool over a route, the route's progress
// and completion, and the tutorial's hooks.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "game/bus/tests/bus_world.hpp"
#include "game/dialogs/mission_complete_dialog.hpp"

namespace bus_test {
namespace {

// Resolves each ref to its object, one for one and in order, so that EXPECT_EQ on two results
// compares both which seats are listed and how they are ordered.
std::vector<engine::GameObject*> Objects(const std::vector<engine::Ref<engine::GameObject>>& refs) {
  std::vector<engine::GameObject*> out;
  for (const auto& r : refs) out.push_back(r.get());
  return out;
}

// The state of the visit at a moment after the bus entered stop 0's volume,
// with or without leaving it again at `leave_at`.
struct TimelineRow {
  const char* what;
  double leave_at;  // < 0: stays in the volume
  double check_at;
  bool marker_on;
  bool black;
  bool parked;
  bool door_button;
};

TEST(StopVisit, TimelineFromEnteringTheVolume) {
  const TimelineRow rows[] = {
      {"still waiting", -1, 2.9, true, false, false, false},
      {"blackout at 3 s", -1, 3.05, false, true, false, false},
      {"not yet parked just before 4 s", -1, 3.95, false, true, false, false},
      {"parked at 4 s, door button shown", -1, 4.05, false, true, true, true},
      {"overlay gone at 5 s", -1, 5.1, false, false, true, true},
      {"left at 2.9 s: nothing ever happens", 2.9, 6.0, true, false, false, false},
      {"left at 3.5 s: already black", 3.5, 3.6, false, true, false, false},
      {"left at 3.5 s: still parked at 4 s", 3.5, 4.05, false, true, true, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    World w;
    engine::GameObject* stop = w.stops[0];
    // Read before Enter, so that leave_at and check_at both count from the entry and the check is
    // not pushed back by the time already run before leaving.
    const double t0 = w.rt.time();
    w.Enter(stop);
    if (row.leave_at >= 0) {
      w.RunUntil(t0, row.leave_at);
      w.Leave(stop);
    }
    w.RunUntil(t0, row.check_at);
    EXPECT_EQ(w.MarkerOn(stop), row.marker_on);
    EXPECT_EQ(w.Black(), row.black);
    EXPECT_EQ(w.Parked(), row.parked);
    EXPECT_EQ(w.DoorButtonShown(), row.door_button);
    // A parked stop goes away with its volume and marker.
    EXPECT_EQ(stop->active_self(), !row.parked);
  }
}

// The second entry comes about 3.9 s after the first. A count still running from the first entry
// would have turned the screen black long before the check 2.9 s into the second visit, so a clear
// screen there shows that the wait began from zero.
TEST(StopVisit, DrivingInAgainAfterLeavingEarlyStartsANewWait) {
  World w;
  engine::GameObject* stop = w.stops[0];
  w.Enter(stop);
  w.Run(2.9);
  w.Leave(stop);
  w.Run(1.0);
  const double again = w.rt.time();
  w.Enter(stop);
  w.RunUntil(again, 2.9);
  EXPECT_FALSE(w.Black());
  EXPECT_TRUE(w.MarkerOn(stop));
  w.RunUntil(again, 4.05);
  EXPECT_TRUE(w.Parked());
  EXPECT_TRUE(w.DoorButtonShown());
}

TEST(StopVisit, ParkingSnapsTheBusIntoItsOwnBayKeepingItsHeightAndPlacesTheCamera) {
  for (int model : {1, 4}) {
    SCOPED_TRACE(model);
    WorldSetup setup;
    setup.bus_name = "KivBus" + std::to_string(model);
    World w(setup);
    engine::GameObject* stop = w.stops[0];
    // The digit that ends the bus's name picks the bay: KivBus4 belongs in BusPos4. Trying two
    // models catches a bus that takes the same bay whatever its name.
    engine::GameObject* bay = stop->find_child("BusPos" + std::to_string(model));
    ASSERT_NE(bay, nullptr);
    const glm::vec3 bay_at = bay->position();
    const glm::quat bay_turn = bay->rotation();
    engine::GameObject* eye = stop->find_child("CameraPosition");
    w.Enter(stop);
    // Stops just short of the 4 s mark, so the height read next is the bus's own, right before the
    // snap.
    w.Run(3.95);
    const float height = w.bus->position().y;
    // With equal heights the later check on p.y would pass even if the bus took the bay's height,
    // so the test stops here rather than prove nothing.
    ASSERT_GT(std::abs(height - bay_at.y), 0.05f) << "the fixture must tell the heights apart";
    w.Run(0.1);
    ASSERT_TRUE(w.Parked());
    const glm::vec3 p = w.bus->position();
    EXPECT_NEAR(p.x, bay_at.x, 1e-3f);
    EXPECT_NEAR(p.z, bay_at.z, 1e-3f);
    EXPECT_NEAR(p.y, height, 0.02f) << "the bus keeps its own height, not the bay's";
    // A quaternion and its negative are the same rotation, hence the absolute value. The dot
    // product is the cosine of half the angle between them, so 0.9999 allows about 1.6 degrees.
    EXPECT_GT(std::abs(glm::dot(w.bus->rotation(), bay_turn)), 0.9999f);
    // Frozen, the bus stays in the bay over the next second.
    w.Run(1.0);
    EXPECT_NEAR(w.bus->position().x, bay_at.x, 1e-3f);
    EXPECT_NEAR(w.bus->position().z, bay_at.z, 1e-3f);
    // The driving camera must be off while parked, or it could move the view away from the stop's
    // CameraPosition, which the next two checks compare with carCamera.
    EXPECT_FALSE(w.camera->enabled());
    EXPECT_NEAR(glm::distance(w.gc->carCamera->position(), eye->position()), 0.0f, 1e-4f);
    EXPECT_GT(std::abs(glm::dot(w.gc->carCamera->rotation(), eye->rotation())), 0.9999f);
  }
}

// One button does both jobs: the first press opens the doors and starts the dwell, the second
// closes them and sends the bus on. The two stop times differ, 6 s and 2 s, so a dwell taken from
// the wrong stop would bring the button back too early.
TEST(StopVisit, DoorButtonComesBackAfterTheDwellTimeAndClosingFreesTheBus) {
  WorldSetup setup;
  setup.stopTimer = {6.0f, 2.0f};
  World w(setup);
  w.ParkAt(w.stops[0]);
  ASSERT_TRUE(w.DoorButtonShown());
  w.gc->Buttons("OpenDoor");
  const double pressed = w.rt.time();
  EXPECT_FALSE(w.DoorButtonShown());
  EXPECT_TRUE(w.bc->anim->get_bool("DoorOpen"));
  w.RunUntil(pressed, 5.9);
  EXPECT_FALSE(w.DoorButtonShown());
  EXPECT_TRUE(w.Parked());
  w.RunUntil(pressed, 6.05);
  EXPECT_TRUE(w.DoorButtonShown());

  // Closing is what ends the visit: the bus is unfrozen, the player and the driving camera get
  // control back, and the stop index moves from 0 to 1.
  w.gc->Buttons("OpenDoor");
  EXPECT_FALSE(w.DoorButtonShown());
  EXPECT_FALSE(w.bc->anim->get_bool("DoorOpen"));
  EXPECT_EQ(w.body->constraints, engine::RigidbodyConstraints::None);
  EXPECT_TRUE(w.car->player_control);
  EXPECT_TRUE(w.camera->enabled());
  EXPECT_EQ(w.bc->stop_index(), 1);
  EXPECT_FALSE(w.stops[0]->active_self());
  EXPECT_TRUE(w.stops[1]->active_self()) << "the next stop only now becomes active";
  EXPECT_FALSE(w.gc->isMissionComplete);
}

TEST(StopVisit, SeatPoolAcrossARoute) {
  WorldSetup setup;
  setup.passengers = 3;
  World w(setup);
  // Passengers 0 and 1 ride from A to B; passenger 2 waits where the bus never goes.
  w.Rider(2)->pickStop = "NewStopD(Clone)";
  // Kept from before anyone boards, as the reference for the order of the pool both when seats are
  // taken out and when it is refilled.
  const std::vector<engine::GameObject*> all_seats = Objects(w.bc->seats);
  ASSERT_EQ(w.bc->free_seats().size(), 6u);

  w.Serve(0);
  ASSERT_EQ(w.bc->free_seats().size(), 4u) << "only the two boarders keep a seat";
  engine::GameObject* seat0 = w.Rider(0)->target.get();
  engine::GameObject* seat1 = w.Rider(1)->target.get();
  ASSERT_NE(seat0, nullptr);
  ASSERT_NE(seat1, nullptr);
  EXPECT_NE(seat0, seat1) << "no two passengers share a seat";
  // Removing the two taken seats from the full list keeps the others in their first order, so the
  // comparison fails if the pool is shuffled as well as if it holds a wrong seat.
  std::vector<engine::GameObject*> expected;
  for (engine::GameObject* s : all_seats)
    if (s != seat0 && s != seat1) expected.push_back(s);
  EXPECT_EQ(Objects(w.bc->free_seats()), expected) << "the rest keep the seats' order";
  EXPECT_EQ(w.Rider(2)->target.get(), nullptr) << "a passenger of another stop is left alone";

  w.Serve(1);  // the last stop: they get off, and the route is complete
  EXPECT_TRUE(w.gc->isMissionComplete);
  EXPECT_EQ(Objects(w.bc->free_seats()), all_seats) << "refilled in the seats' order";
}

// At a door opening every passenger, in the route's order and whatever its
// stops, draws a seat index from the pool and then a spot index from 0 to 4;
// only a boarder's seat leaves the pool. A run with the same seed then
// replays the same seats and spots. A boarder left waiting for a seat, or a
// route entry with no rider on it, still makes its draws, so nobody after it
// is sent elsewhere.
TEST(StopVisit, DoorOpeningDrawsASeatThenASpotForEachPassengerInOrder) {
  // A boarder has this stop as its pick-up, an alighter has it as its drop-off, and kOther has it
  // as neither. For kBroken the route's entry is replaced by an object that carries no
  // BusPassanger.
  enum Role { kBoards, kAlights, kOther, kBroken };
  struct Row {
    const char* what;
    int seats;
    std::vector<Role> roles;
    int spots = 5;
  };
  const Row rows[] = {
      {"seats for all", 6, {kBoards, kOther, kAlights, kBoards, kAlights, kBoards}},
      {"pool used up by the first boarder", 1, {kBoards, kBoards, kAlights, kBoards, kAlights}},
      {"an entry without a rider", 6, {kBoards, kBroken, kAlights, kBoards, kAlights}},
      {"a stop with two spots", 6, {kAlights, kBoards, kAlights, kBoards, kBoards}, 2},
      {"a stop without spots", 6, {kAlights, kBoards, kAlights, kBoards, kBoards}, 0},
  };
  const std::string here = "StopA(Clone)";
  for (const Row& row : rows) {
    for (std::uint64_t seed : {7u, 1234u, 99991u}) {
      SCOPED_TRACE(std::string(row.what) + ", seed " + std::to_string(seed));
      WorldSetup setup;
      setup.seats = row.seats;
      setup.passengers = static_cast<int>(row.roles.size());
      setup.spots = row.spots;
      World w(setup);
      for (std::size_t i = 0; i < row.roles.size(); ++i) {
        BusPassanger* p = w.Rider(i);
        p->pickStop = row.roles[i] == kBoards ? here : "NewStopD(Clone)";
        p->dropStop = row.roles[i] == kAlights ? here : "NewStopE(Clone)";
        // The rider is fetched above, before its entry is overwritten; from here on Rider(i) is
        // not asked for this index, and the checks below skip it.
        if (row.roles[i] == kBroken) {
          auto guard = w.scene().building();
          w.route->passanger[i] = w.scene().create("Bystander").ref();
        }
      }
      w.ParkAt(w.stops[0]);
      ASSERT_TRUE(w.Parked());

      // The draws as the game makes them, replayed from the same seed.
      engine::Random replay(seed);
      // Copied before the doors open, while the pool is still full, then shrunk in step with the
      // replayed draws. In the first row the six entries draw from 6, 5, 5, 5, 4 and 4 seats,
      // which leaves 3 in the pool.
      std::vector<engine::GameObject*> pool = Objects(w.bc->free_seats());
      std::vector<engine::GameObject*> expected(row.roles.size(), nullptr);
      for (std::size_t i = 0; i < row.roles.size(); ++i) {
        engine::GameObject* seat = nullptr;
        int drawn = -1;
        // An empty pool makes no seat draw at all, only the spot draw that follows. With one seat,
        // the first boarder takes it and every later entry uses up a single number.
        if (!pool.empty()) {
          drawn = replay.range(0, static_cast<int>(pool.size()));
          seat = pool[static_cast<std::size_t>(drawn)];
        }
        // A stop without spots still uses up a draw from 0 to 4, and its alighters then go to the
        // placeholder itself. Skipping the draw would shift the seats of everyone after them.
        const int spot_drawn = replay.range(0, row.spots > 0 ? row.spots : 5);
        engine::GameObject* spot =
            row.spots > 0 ? w.placeholders[0]->child(static_cast<std::size_t>(spot_drawn))
                          : w.placeholders[0];
        if (row.roles[i] == kBoards) {
          expected[i] = seat;
          // Erased in place rather than swapped with the last: later draws are indices, so they
          // name the same seat only while the order is kept.
          if (seat) pool.erase(pool.begin() + drawn);
        } else if (row.roles[i] == kAlights) {
          expected[i] = spot;
        }
      }

      // Seeded after parking and right before the doors open, since any number drawn in between
      // would put the game out of step with the replay.
      w.rt.random().seed(seed);
      w.gc->Buttons("OpenDoor");
      for (std::size_t i = 0; i < row.roles.size(); ++i) {
        SCOPED_TRACE(i);
        if (row.roles[i] != kBroken) {
          EXPECT_EQ(w.Rider(i)->target.get(), expected[i]);
        }
      }
      EXPECT_EQ(Objects(w.bc->free_seats()), pool);
    }
  }
}

// StopB has to be a middle stop here. At the last stop the whole pool is refilled, which would
// hide whether getting off gives a seat back, so a third stop is added and the count must stay at
// 4.
TEST(StopVisit, AlightingDoesNotReturnSeatsToThePool) {
  WorldSetup setup;
  setup.stops = {"StopA", "StopB", "NewStopD"};
  setup.stopTimer = {3.0f, 3.0f, 3.0f};
  setup.last_stop = "NewStopD(Clone)";
  World w(setup);
  w.Serve(0);
  ASSERT_EQ(w.bc->free_seats().size(), 4u);
  w.Serve(1);  // both get off at B
  EXPECT_EQ(w.Rider(0)->dropStop, "StopB(Clone)");
  EXPECT_FALSE(w.Rider(0)->going_to_seat());
  EXPECT_EQ(w.bc->free_seats().size(), 4u);
  EXPECT_TRUE(w.stops[2]->active_self());
  EXPECT_FALSE(w.gc->isMissionComplete);
}

TEST(StopVisit, StandingSpotsComeFromTheStopsPlaceholder) {
  WorldSetup setup;
  setup.passengers = 4;
  World w(setup);
  w.Serve(0);
  w.Serve(1);
  // Which spot a rider gets is random, so only its parent is checked: it must be the placeholder
  // of stop 1, where they get off, and not that of stop 0.
  for (std::size_t i = 0; i < 4; ++i) {
    engine::GameObject* spot = w.Rider(i)->target.get();
    ASSERT_NE(spot, nullptr);
    EXPECT_EQ(spot->parent(), w.placeholders[1]);
  }
}

TEST(StopVisit, CompletionAtTheLastStopPaysTheFareEvenWhenNobodyBoarded) {
  WorldSetup setup;
  setup.fair = 375;
  setup.passengers = 2;
  World w(setup);
  for (std::size_t i = 0; i < 2; ++i) w.Rider(i)->pickStop = "Nowhere";
  // mission_no is 1 during this route, so the next level is entry 2. It is fetched now to compare
  // with the route the bus holds after completion.
  MissionHandler* next_route = w.gc->levels[2]->get_component<MissionHandler>();
  // The complete dialog, offline, shows the reward the moment it opens.
  w.rt.application().set_network_override(engine::NetworkOverride::Offline);
  engine::GameObject& done = *w.gc->missionCompleteDialog;
  auto& dialog = done.add_component<MissionCompleteDialog>();
  dialog.earningText = &done.add_component<engine::Text>();
  w.Serve(0);
  EXPECT_FALSE(w.gc->isMissionComplete);
  EXPECT_EQ(GameManager::Instance().mission_reward, 0);
  w.Serve(1);
  EXPECT_TRUE(w.gc->isMissionComplete);
  EXPECT_EQ(GameManager::Instance().mission_reward, 375);
  ASSERT_TRUE(done.active_self());
  EXPECT_EQ(dialog.earningText->text, "375") << "the fare was stored before the dialog opened";
  EXPECT_EQ(w.bc->stop_index(), 0);
  EXPECT_EQ(w.bc->route(), next_route) << "the next level's route, the level not yet advanced";
  EXPECT_EQ(GameManager::Instance().mission_no, 1);
  EXPECT_EQ(w.bc->free_seats().size(), 6u);
}

TEST(StopVisit, AfterTheLastLevelTheBusHoldsNoRoute) {
  WorldSetup setup;
  setup.levels = 2;  // level 1 is the last one
  World w(setup);
  w.Serve(0);
  w.Serve(1);
  EXPECT_TRUE(w.gc->isMissionComplete);
  EXPECT_EQ(w.bc->route(), nullptr);
  EXPECT_EQ(w.bc->stop_index(), 0);
  EXPECT_EQ(w.bc->free_seats().size(), 6u);
  // Doors worked without a route still leave the player able to close them.
  w.gc->isDoorOpen = true;
  w.gc->Buttons("OpenDoor");
  w.Frames(2);
  EXPECT_TRUE(w.DoorButtonShown());
  w.gc->Buttons("OpenDoor");
  EXPECT_EQ(w.bc->stop_index(), 1);
}

// Completion goes by the stop's name, not by its position in the list. With no match the index
// reaches 2, one past the two stops, and the bus must keep its route, pay nothing and log the
// mismatch exactly once.
TEST(StopVisit, AMisnamedLastStopLeavesTheRouteOpenWithoutRunningOffItsEnd) {
  WorldSetup setup;
  setup.last_stop = "StopZ(Clone)";
  World w(setup);
  w.Serve(0);
  w.Serve(1);
  EXPECT_FALSE(w.gc->isMissionComplete);
  EXPECT_EQ(w.bc->stop_index(), 2);
  EXPECT_EQ(w.bc->route(), w.route);
  EXPECT_EQ(GameManager::Instance().mission_reward, 0);
  EXPECT_TRUE(w.car->player_control) << "the bus drives on";
  EXPECT_EQ(w.rt.log().count("route has no stop 2 and no stop named StopZ(Clone)"), 1);
}

// Half a second of dwell lets the doors close while both riders are still walking. They are
// already children of the bus by then, and after 10 s each must sit exactly at its seat.
TEST(StopVisit, ClosingWhilePassengersStillWalkDoesNotCutTheirWalk) {
  WorldSetup setup;
  setup.stopTimer = {0.5f, 0.5f};
  World w(setup);
  w.Serve(0);
  ASSERT_TRUE(w.car->player_control) << "the doors are closed and the bus is free";
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    BusPassanger* p = w.Rider(i);
    EXPECT_TRUE(p->isToWalk) << "still on the way to its seat";
    EXPECT_EQ(p->game_object().parent(), w.bus);
  }
  w.Run(10.0);
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    BusPassanger* p = w.Rider(i);
    EXPECT_FALSE(p->isToWalk);
    EXPECT_TRUE(p->anim->get_bool("Sit"));
    EXPECT_NEAR(glm::distance(p->game_object().position(), p->target->position()), 0.0f, 1e-3f);
  }
}

TEST(StopVisit, HeadLightsSwitchTheHeadlightObject) {
  World w;
  engine::GameObject* light = w.bc->headsLight.get();
  ASSERT_FALSE(light->active_self());
  w.bc->HeadLights(true);
  EXPECT_TRUE(light->active_self());
  // A repeated call with the same value must leave the light as it is, which a plain toggle would
  // not.
  w.bc->HeadLights(true);
  EXPECT_TRUE(light->active_self());
  w.bc->HeadLights(false);
  EXPECT_FALSE(light->active_self());
}

// The tutorial level: parking and the door button's return each write the
// line and advance the tutorial; the controller's door taps advance it too.
TEST(StopVisit, TutorialStepsDuringOneVisit) {
  WorldSetup setup;
  setup.mission_no = 0;
  World w(setup);
  ASSERT_TRUE(GameManager::Instance().isHowToPlay);
  // Counts the lines logged since the World began, so the expected numbers are running totals: 1
  // after parking, still 1 after the tap, 2 once the button returns.
  const auto lines = [&] { return w.rt.log().count("Door Open Enable"); };
  struct Step {
    const char* what;
    int lines;
    int count;
  };
  // Each step is recorded as it happens and compared only at the end, so a mismatch in one step
  // does not keep the later ones from being reported.
  std::vector<Step> seen;
  w.ParkAt(w.stops[0]);
  seen.push_back({"parked", lines(), w.tutorial->count});
  w.gc->Buttons("OpenDoor");
  seen.push_back({"door tapped open", lines(), w.tutorial->count});
  w.Run(w.setup.stopTimer[0] + 0.1);
  seen.push_back({"door button back", lines(), w.tutorial->count});
  w.gc->Buttons("OpenDoor");
  seen.push_back({"door tapped closed", lines(), w.tutorial->count});
  const Step expected[] = {{"parked", 1, 1},
                           {"door tapped open", 1, 2},
                           {"door button back", 2, 3},
                           {"door tapped closed", 2, 4}};
  ASSERT_EQ(seen.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(expected[i].what);
    EXPECT_EQ(seen[i].lines, expected[i].lines);
    EXPECT_EQ(seen[i].count, expected[i].count);
  }
}

TEST(StopVisit, OutsideTheTutorialNoDoorOpenEnableLine) {
  World w;
  ASSERT_FALSE(GameManager::Instance().isHowToPlay);
  // Takes the same kind of visit through parking and both door presses, so each place that could
  // log the line or advance the tutorial is passed.
  w.Serve(0);
  EXPECT_EQ(w.rt.log().count("Door Open Enable"), 0);
  EXPECT_EQ(w.tutorial->count, 0);
}

}  // namespace
}  // namespace bus_test
