// Riding passengers on a real navigation mesh: boarding, riding along with
// the bus, alighting, and the walks that never arrive.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/anim/animator.hpp"
#include "engine/core/runtime.hpp"
#include "engine/nav/nav_mesh.hpp"
#include "engine/nav/nav_mesh_agent.hpp"
#include "game/bus/bus_passanger.hpp"

namespace {

constexpr double kFrame = 1.0 / 60.0;
const std::string kStopA = "StopA(Clone)";
const std::string kStopB = "StopB(Clone)";

// Every test gets its own runtime and street. Loading the scene calls Build, which fills the raw
// pointers below, and the one frame stepped afterwards lets the rider's start run, so a test body
// begins with a settled, waiting passenger.
class RiderTest : public ::testing::Test {
 protected:
  RiderTest() {
    rt.log().set_echo(false);
    rt.register_scene("Street", [this](engine::Scene& s) { Build(s); });
    rt.load_scene_now("Street");
    rt.step(kFrame);
  }

  void Build(engine::Scene& s) {
    auto& nav = s.service<engine::NavMeshWorld>();
    nav.set_cache_directory("");
    // The street, and an island nobody can walk to.
    nav.add_walkable_box({0, -0.5f, 0}, {40, 0.5f, 40});
    // The second argument is half extents: the street ends at x = 40 and the island begins at 114,
    // so no path joins them.
    nav.add_walkable_box({120, -0.5f, 0}, {6, 0.5f, 6});

    bus = &s.create("KivBus1(Clone)");
    bus->set_position({0, 0, 12});
    seat = &s.create("Seat0", bus);
    seat->set_local_position({0.7f, 1.2f, 2.0f});
    // Turned half round so that the rotation check after boarding can tell a rider who took the
    // seat's facing from one who kept its own.
    seat->set_local_rotation(glm::angleAxis(glm::radians(180.0f), glm::vec3(0, 1, 0)));
    spot = &s.create("Spot0");
    spot->set_position({-10, 0, -6});
    island = &s.create("Island");
    island->set_position({120, 0, 0});

    person = &s.create("Passenger0");
    person->set_position({6, 0, 0});
    anim = &person->add_component<engine::Animator>();
    agent = &person->add_component<engine::NavMeshAgent>();
    agent->speed = 3.5f;
    agent->stopping_distance = 0.1f;
    agent->set_enabled(false);  // a waiting passenger is placed, not walking
    rider = &person->add_component<BusPassanger>();
    rider->anim = anim;
    rider->agent = agent;
    rider->pickStop = kStopA;
    rider->dropStop = kStopB;
    // Set true so that the waiting state, which expects false, proves the clearing.
    rider->isToWalk = true;  // the start clears it
  }

  // Runs frames until the walk ends or `seconds` pass.
  void WalkFor(double seconds) {
    // Measured in game time. It returns at once when no walk is on, and a timeout looks the same
    // as an arrival, so callers must check isToWalk or the whole state afterwards.
    const double t0 = rt.time();
    while (rider->isToWalk && rt.time() - t0 < seconds) rt.step(kFrame);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) rt.step(kFrame);
  }

  engine::Runtime rt;
  engine::GameObject* bus = nullptr;
  engine::GameObject* seat = nullptr;
  engine::GameObject* spot = nullptr;
  engine::GameObject* island = nullptr;
  engine::GameObject* person = nullptr;
  engine::Animator* anim = nullptr;
  engine::NavMeshAgent* agent = nullptr;
  BusPassanger* rider = nullptr;
};

// One row of the passenger's states.
struct State {
  const char* name;
  bool on_bus;
  bool agent_on;
  bool walking;
  bool walk;
  bool sit;
  bool idle;
};

// A rider off the bus must have no parent at all; hanging under some other object fails too.
void ExpectState(const State& s, BusPassanger& p, engine::GameObject* bus) {
  SCOPED_TRACE(s.name);
  EXPECT_EQ(p.game_object().parent(), s.on_bus ? bus : nullptr);
  EXPECT_EQ(p.agent->enabled(), s.agent_on);
  EXPECT_EQ(p.isToWalk, s.walking);
  EXPECT_EQ(p.anim->get_bool("Walk"), s.walk);
  EXPECT_EQ(p.anim->get_bool("Sit"), s.sit);
  EXPECT_EQ(p.anim->get_bool("Idle"), s.idle);
}

TEST_F(RiderTest, BoardsRidesAlongAndGetsOff) {
  const State waiting{"waiting", false, false, false, false, false, false};
  const State to_seat{"walking to seat", true, true, true, true, false, false};
  const State seated{"seated", true, false, false, false, true, false};
  const State to_stop{"walking to stop", false, true, true, true, false, false};
  const State standing{"standing", false, false, false, false, false, true};

  ExpectState(waiting, *rider, bus);

  rider->MovePassanger(seat->ref(), bus->ref(), kStopA, spot->ref());
  Frames(2);
  ExpectState(to_seat, *rider, bus);
  EXPECT_TRUE(rider->going_to_seat());
  EXPECT_EQ(rider->bus.get(), bus);
  // Half a second at speed 3.5 covers at most 1.75 units, so asking for more than 1 leaves room
  // for speeding up. The bus stands still meanwhile, so the distance is the walker's own.
  const glm::vec3 from = person->position();
  Frames(30);
  EXPECT_GT(glm::distance(person->position(), from), 1.0f) << "it walks on the mesh";

  WalkFor(20.0);
  ExpectState(seated, *rider, bus);
  EXPECT_NEAR(glm::distance(person->position(), seat->position()), 0.0f, 1e-4f);
  // A quaternion and its negative are the same rotation, hence the absolute value; 0.9999 allows
  // about 1.6 degrees of difference.
  EXPECT_GT(std::abs(glm::dot(person->rotation(), seat->rotation())), 0.9999f);

  // The bus drives off and turns; the seated passenger goes with it.
  bus->set_position({25, 0, 30});
  // The seat's local (0.7, 1.2, 2.0) turns into (2.0, 1.2, -0.7), which puts it at (27, 1.2,
  // 29.3). A rider that followed only the bus's position, not its turn, would miss it.
  bus->set_rotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));
  Frames(10);
  EXPECT_NEAR(glm::distance(person->position(), seat->position()), 0.0f, 1e-3f);
  ExpectState(seated, *rider, bus);

  // Seat, bus and spot are the same as when boarding; the stop name alone makes this call an
  // alighting.
  rider->MovePassanger(seat->ref(), bus->ref(), kStopB, spot->ref());
  Frames(2);
  ExpectState(to_stop, *rider, bus);
  EXPECT_FALSE(rider->going_to_seat());
  WalkFor(30.0);
  ExpectState(standing, *rider, bus);
  EXPECT_NEAR(glm::distance(person->position(), spot->position()), 0.0f, 1e-4f);

  // Nothing takes it away or clears "Idle" afterwards.
  bus->set_position({0, 0, 12});
  Frames(30);
  ExpectState(standing, *rider, bus);
}

// With a door on the bus, riders go in and out through it: a boarder walks
// to the door (not to the side of the bus by its seat) and then sits; one
// getting off steps out at the door and walks to its spot from there.
TEST_F(RiderTest, RidersGetOnAndOffThroughTheDoor) {
  engine::GameObject* door;
  {
    auto guard = rt.scene()->building();
    door = &rt.scene()->create(BusPassanger::kDoorPoint, bus);
  }
  // In the world the door is at (2, 0, 17) and the seat above (0.7, 0, 14), about 3.3 apart on the
  // ground, so a walk straight to the seat cannot come within the 0.5 asked for below.
  door->set_local_position({2.0f, 0.0f, 5.0f});  // by the front, away from the seat
  // Samples the ground distance before each step, so the starting place counts but the final
  // placing on seat or spot does not. If no walk is on it returns 1e9 and the check fails.
  auto closest_to_door = [&](double seconds) {
    float closest = 1e9f;
    const double t0 = rt.time();
    while (rider->isToWalk && rt.time() - t0 < seconds) {
      const glm::vec3 d = person->position() - door->position();
      closest = std::min(closest, glm::length(glm::vec2(d.x, d.z)));
      rt.step(kFrame);
    }
    return closest;
  };

  rider->MovePassanger(seat->ref(), bus->ref(), kStopA, spot->ref());
  EXPECT_LT(closest_to_door(20.0), 0.5f) << "it walked to the door";
  ASSERT_FALSE(rider->isToWalk);
  EXPECT_TRUE(anim->get_bool("Sit"));
  EXPECT_NEAR(glm::distance(person->position(), seat->position()), 0.0f, 1e-4f);

  rider->MovePassanger(seat->ref(), bus->ref(), kStopB, spot->ref());
  EXPECT_LT(closest_to_door(30.0), 0.5f) << "it got off at the door";
  ASSERT_FALSE(rider->isToWalk);
  EXPECT_TRUE(anim->get_bool("Idle"));
  EXPECT_NEAR(glm::distance(person->position(), spot->position()), 0.0f, 1e-4f);
}

TEST_F(RiderTest, SameNameForBothStopsBoardsAndNeverGetsOff) {
  // Both names now match the stop being served, so the test pins down which wins: boarding, even
  // for a rider already seated.
  rider->dropStop = kStopA;
  rider->MovePassanger(seat->ref(), bus->ref(), kStopA, spot->ref());
  WalkFor(20.0);
  ASSERT_FALSE(rider->isToWalk);
  EXPECT_EQ(person->parent(), bus);
  EXPECT_TRUE(anim->get_bool("Sit"));
  // The same stop's doors again: it is sent to a seat, not off the bus.
  rider->MovePassanger(seat->ref(), bus->ref(), kStopA, spot->ref());
  EXPECT_TRUE(rider->going_to_seat());
  EXPECT_EQ(person->parent(), bus);
  EXPECT_EQ(rider->target.get(), seat);
}

TEST_F(RiderTest, DropStopServedBeforeBoardingWalksStraightToTheSpot) {
  // Swapping the names makes the first stop served the drop stop of someone who never boarded.
  rider->pickStop = kStopB;
  rider->dropStop = kStopA;
  rider->MovePassanger(seat->ref(), bus->ref(), kStopA, spot->ref());
  EXPECT_EQ(person->parent(), nullptr);
  EXPECT_EQ(rider->bus.get(), nullptr);
  WalkFor(30.0);
  EXPECT_FALSE(rider->isToWalk);
  EXPECT_TRUE(anim->get_bool("Idle"));
  EXPECT_NEAR(glm::distance(person->position(), spot->position()), 0.0f, 1e-4f);
}

TEST_F(RiderTest, OtherStopsLeaveThePassengerAlone) {
  const glm::vec3 at = person->position();
  rider->MovePassanger(seat->ref(), bus->ref(), "NewStopD(Clone)", spot->ref());
  Frames(30);
  // A goal left set here would show that the call had got past the stop check.
  EXPECT_EQ(rider->target.get(), nullptr);
  EXPECT_FALSE(rider->isToWalk);
  EXPECT_FALSE(agent->enabled());
  EXPECT_EQ(person->parent(), nullptr);
  EXPECT_EQ(person->position(), at);
  EXPECT_FALSE(anim->get_bool("Walk"));
}

TEST_F(RiderTest, AnUnreachableGoalKeepsThePassengerWalking) {
  rider->pickStop = kStopB;
  rider->dropStop = kStopA;
  // The drop stop is served because that walk heads for the last argument, which lets the test put
  // the goal on the island.
  rider->MovePassanger(seat->ref(), bus->ref(), kStopA, island->ref());
  WalkFor(60.0);
  EXPECT_TRUE(rider->isToWalk);
  EXPECT_TRUE(anim->get_bool("Walk"));
  EXPECT_FALSE(anim->get_bool("Idle"));
  EXPECT_TRUE(agent->enabled());
  EXPECT_GT(agent->remaining_distance(), agent->stopping_distance);
  // One unit of slack beyond the edge at 40, still far short of the island at 114.
  EXPECT_LT(person->position().x, 41.0f) << "it stops at the street's edge";
}

TEST_F(RiderTest, AWalkTowardNothingDoesNotStart) {
  // Offered twice so that the count below shows the message is logged once, not per call.
  rider->MovePassanger(nullptr, bus->ref(), kStopA, spot->ref());
  rider->MovePassanger(nullptr, bus->ref(), kStopA, spot->ref());
  EXPECT_FALSE(rider->isToWalk);
  EXPECT_EQ(person->parent(), nullptr);
  EXPECT_EQ(rt.log().count("passenger Passenger0 was offered no seat or no bus"), 1);
}

}  // namespace
