// What the bus does on contacts: stop, fuel-station and water volumes, and
// collisions with pedestrians and traffic, through the physics world where
// the contact itself matters.

#include <set>
#include <string>

#include "game/bus/collision_rumble.hpp"
#include "game/bus/tests/bus_world.hpp"

namespace bus_test {
namespace {

// A plain trigger volume with a tag, standing in front of the bus start.
engine::GameObject& Volume(World& w, const std::string& tag, const glm::vec3& at) {
  auto guard = w.scene().building();
  engine::GameObject& o = w.scene().create(tag + "Volume");
  o.set_tag(tag);
  o.set_position(at);
  auto& box = o.add_component<engine::BoxCollider>();
  box.is_trigger = true;
  box.size = {10.0f, 4.0f, 10.0f};
  return o;
}

// Something the bus can run into, overlapping its nose so that the contact
// begins at the next physics step. It pushes nothing back, so the bus keeps
// the speed the test gave it.
engine::GameObject& Obstacle(World& w, const std::string& tag) {
  auto guard = w.scene().building();
  engine::GameObject& o = w.scene().create(tag + "Body");
  o.set_tag(tag);
  // The bus's box is 11 long, so its nose is 5.5 ahead of its position; a capsule of radius 0.4
  // centred at 5.2 spans 4.8 to 5.6 and straddles it. At 1.5 up and 1.8 tall it covers heights 0.6
  // to 2.4, within the box's 0.6 to 3.2.
  o.set_position(w.bus->position() + w.bus->forward() * 5.2f + glm::vec3(0, 1.5f, 0));
  auto& body = o.add_component<engine::Rigidbody>();
  body.is_kinematic = true;
  body.collision_response = false;
  auto& capsule = o.add_component<engine::CapsuleCollider>();
  capsule.radius = 0.4f;
  capsule.height = 1.8f;
  return o;
}

// The bus as a plain body moving at an exact speed along its nose.
void Coast(World& w, float speed) {
  // The vehicle controller goes first, so that it cannot drive or brake the body; without gravity
  // and drag nothing else here changes the speed.
  w.car->set_enabled(false);
  w.body->use_gravity = false;
  w.body->drag = 0.0f;
  w.Frames(1);
  // Set after the frame above, so that frame cannot alter the speed the test starts from.
  w.body->set_velocity(w.bus->forward() * speed);
  w.body->set_angular_velocity(glm::vec3(0.0f));
}

// One collision: what the bus hits, how fast it moves, and what the hit must cost and cause.
struct CollisionRow {
  const char* tag;
  float speed;
  float health_loss;
  const char* voice;  // clip name prefix, or nullptr for none
  bool moved_away;
};

// Each row builds its own World, so health starts at 100 and the play count at 0. The rows pin the
// limit at 10 from both sides and show that the cost for a pedestrian is a flat 10, while traffic
// costs the speed.
TEST(BusContacts, CollisionsCostHealthPlayVoicesAndRemovePedestrians) {
  const CollisionRow rows[] = {
      {"Pedestrain", 10.0f, 0.0f, "male", true},  // exactly 10 is not faster than 10
      {"Pedestrain", 12.0f, 10.0f, "male", true},
      {"FemalePedestrain", 0.0f, 10.0f, "female", true},  // at rest still costs health
      {"FemalePedestrain", 20.0f, 10.0f, "female", true},
      {"TrafficCar", 25.0f, 25.0f, nullptr, false},  // the speed itself is the cost
      {"TrafficCar", 10.0f, 0.0f, nullptr, false},
      {"Untagged", 25.0f, 0.0f, nullptr, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.tag) + " at " + std::to_string(row.speed));
    World w;
    Coast(w, row.speed);
    // The row at exactly 10 means something only if the body really moves at 10, so the test stops
    // here if it does not.
    ASSERT_FLOAT_EQ(w.body->speed(), row.speed);
    engine::GameObject& other = Obstacle(w, row.tag);
    const glm::vec3 placed = other.position();
    w.Frames(3);
    EXPECT_FLOAT_EQ(w.gc->health, 100.0f - row.health_loss);
    engine::AudioSource* source = w.gc->audioSource.get();
    if (row.voice) {
      // Three frames have run, yet the contact must count once, not once per frame.
      EXPECT_EQ(source->play_count(), 1);
      // The match is anchored at position 0, so "female3" does not pass for "male" although it
      // contains that word.
      EXPECT_EQ(source->clip.name.rfind(row.voice, 0), 0u) << source->clip.name;
    } else {
      EXPECT_EQ(source->play_count(), 0);
    }
    if (row.moved_away) {
      EXPECT_EQ(other.position(), glm::vec3(50000.0f));
      EXPECT_TRUE(other.active_self()) << "moved away, neither hidden nor destroyed";
    } else {
      EXPECT_NEAR(glm::distance(other.position(), placed), 0.0f, 1e-4f);
    }
  }
}

// The solid car takes speed from the bus during the physics step. A cost read from the speed left
// over would be under 20 and leave health above 80, so the expected 75 proves that the speed of 25
// before the impact was charged.
TEST(BusContacts, ATrafficHitCostsTheSpeedTheBusHitWithNotWhatIsLeftAfter) {
  World w;
  Coast(w, 25.0f);
  engine::GameObject& car = Obstacle(w, "TrafficCar");
  // Obstacle switches the response off; it goes back on here, before the first step in which the
  // two bodies meet.
  car.get_component<engine::Rigidbody>()->collision_response = true;  // a solid car
  w.Frames(3);
  EXPECT_LT(w.body->speed(), 20.0f) << "the impact slowed the bus";
  EXPECT_NEAR(w.gc->health, 75.0f, 0.01f);
}

TEST(BusContacts, KnocksRumbleTheDriversHandsAsHardAsTheyHit) {
  struct Row {
    float speed;
    bool felt;
  } rows[] = {{0.5f, false}, {4.0f, true}, {8.0f, true}, {20.0f, true}};
  float last = 0.0f;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.speed);
    World w;
    {
      auto guard = w.scene().building();
      w.bus->add_component<CollisionRumble>();
    }
    Coast(w, row.speed);
    (void)w.rt.input().take_rumble();  // nothing from before the knock
    Obstacle(w, "TrafficCar");
    w.Frames(3);
    const auto jolt = w.rt.input().take_rumble();
    ASSERT_EQ(jolt.has_value(), row.felt);
    if (!jolt) continue;
    EXPECT_GT(jolt->strength, last);  // harder knocks rumble harder
    EXPECT_LE(jolt->strength, 1.0f);
    EXPECT_GT(jolt->seconds, 0.0f);
    last = jolt->strength;
    EXPECT_FALSE(w.rt.input().take_rumble()) << "taken once";
  }
  EXPECT_FLOAT_EQ(last, 1.0f);
}

// The parked bus is frozen and has no speed, so this shows that the flat cost of 10 does not
// depend on the bus being able to move.
TEST(BusContacts, APedestrianHitWhileParkedStillCounts) {
  World w;
  w.ParkAt(w.stops[0]);
  ASSERT_TRUE(w.Parked());
  engine::GameObject& other = Obstacle(w, "FemalePedestrain");
  w.Frames(3);
  EXPECT_FLOAT_EQ(w.gc->health, 90.0f);
  EXPECT_EQ(other.position(), glm::vec3(50000.0f));
}

// Exactly "Male" selects the male clips; the empty name and the lower-case "male" fall to the
// female half, because the comparison is case-sensitive and has no third outcome.
TEST(BusContacts, PedestrianVoicesComeFromTheirHalfOfTheClips) {
  World w;
  struct Case {
    const char* name;
    const char* prefix;
  };
  for (const Case c : {Case{"Male", "male"}, Case{"Female", "female"}, Case{"", "female"},
                       Case{"male", "female"}}) {
    SCOPED_TRACE(c.name);
    std::set<std::string> heard;
    // With five equally likely clips, the chance of missing one in 200 draws is about 5 * 0.8^200,
    // far below one in a billion, so the random choice does not make the test flaky.
    for (int i = 0; i < 200; ++i) {
      w.gc->PlayPedestrainVoices(c.name);
      heard.insert(w.gc->audioSource->clip.name);
    }
    std::set<std::string> expected;
    for (int i = 0; i < 5; ++i) expected.insert(c.prefix + std::to_string(i));
    // Comparing whole sets catches both a clip that is never drawn and one from the wrong half.
    EXPECT_EQ(heard, expected);
  }
  // A voice cuts off a door sound on the shared source.
  w.gc->audioSource->clip = w.gc->audioClips[10];
  w.gc->audioSource->play();
  // Read after the door sound has started, so the one extra play expected below belongs to the
  // voice.
  const int plays = w.gc->audioSource->play_count();
  w.gc->PlayPedestrainVoices("Male");
  EXPECT_EQ(w.gc->audioSource->play_count(), plays + 1);
  EXPECT_EQ(w.gc->audioSource->clip.name.rfind("male", 0), 0u);
}

// Cutting the list to five leaves indices 0 to 4. A female voice draws 5 to 9, so all 20 calls are
// skipped, and the shared warning key reduces them to one log line.
TEST(BusContacts, TooFewVoiceClipsSkipTheVoiceWithOneLogLine) {
  World w;
  w.gc->audioClips.resize(5);
  for (int i = 0; i < 20; ++i) w.gc->PlayPedestrainVoices("Female");
  EXPECT_EQ(w.gc->audioSource->play_count(), 0);
  EXPECT_EQ(w.rt.log().count(
                "the controller has 5 clips, fewer than the ten pedestrian voices; voice skipped"),
            1);
  w.gc->PlayPedestrainVoices("Male");
  EXPECT_EQ(w.gc->audioSource->play_count(), 1) << "the male voices are there";
}

// Entering again does not replace the running wait, so two run side by side, and one exit must end
// both.
TEST(BusContacts, TwoEntriesStartTwoParkingWaitsAndOneExitStopsBoth) {
  World w;
  engine::GameObject* stop = w.stops[0];
  w.Enter(stop);
  w.Run(0.5);
  w.Enter(stop);
  EXPECT_EQ(w.bc->running_sequences("ParkBus"), 2);
  w.Run(1.0);
  w.Leave(stop);
  EXPECT_EQ(w.bc->running_sequences("ParkBus"), 0);
  // Five more seconds exceed the 4.1 s that ParkAt allows for parking, so a wait that survived the
  // exit would have blackened the screen or frozen the bus by now.
  w.Run(5.0);
  EXPECT_FALSE(w.Black());
  EXPECT_FALSE(w.Parked());
  EXPECT_TRUE(w.MarkerOn(stop));
  EXPECT_TRUE(stop->active_self());
}

// Into the water the level is lost: the failed dialog shows, saying why,
// every time the bus goes in; the bus is neither stopped nor moved.
TEST(BusContacts, WaterFailsTheLevelAndTheDialogSaysWhy) {
  World w;
  engine::GameObject& water = Volume(w, "Water", {60, 0, 0});
  engine::Collider& volume = *water.get_component<engine::Collider>();
  w.bc->OnTriggerEnter(volume);
  EXPECT_TRUE(w.gc->missionFailedDialog->active_self());
  EXPECT_TRUE(w.gc->isMissionFailed);
  ASSERT_TRUE(w.gc->missionFailedReasonText);
  EXPECT_EQ(w.gc->missionFailedReasonText->text, "Into the water");
  w.bc->OnTriggerExit(volume);
  EXPECT_TRUE(w.gc->missionFailedDialog->active_self()) << "leaving water does nothing";
  w.gc->missionFailedDialog->set_active(false);
  w.bc->OnTriggerEnter(volume);
  EXPECT_TRUE(w.gc->missionFailedDialog->active_self());
  w.bc->OnTriggerEnter(volume);
  EXPECT_TRUE(w.gc->missionFailedDialog->active_self());
  EXPECT_EQ(w.rt.log().count("level failed"), 1) << "lost once";
  EXPECT_FALSE(w.Parked());
  EXPECT_TRUE(w.car->player_control) << "the bus is neither stopped nor moved";
}

// One visit to the station; both times count in seconds from the entry.
struct FuelRow {
  const char* what;
  double leave_at;  // < 0: stays
  double check_at;
  bool dialog;
};

// The first two rows bracket the 3 s wait: nothing at 2.9, the dialog at 3.05, which leaves three
// frames of slack. The other two leave before and after that moment: the first cancels the wait,
// the second does not close the dialog.
TEST(BusContacts, FuelStationDialogAfterThreeSecondsInTheVolume) {
  const FuelRow rows[] = {
      {"still waiting", -1, 2.9, false},
      {"shown at 3 s", -1, 3.05, true},
      {"left at 2.9 s", 2.9, 4.0, false},
      {"left after it appeared: stays open", 3.5, 4.0, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    World w;
    engine::GameObject& station = Volume(w, "FuelStation", {60, 0, 0});
    engine::Collider& volume = *station.get_component<engine::Collider>();
    const double t0 = w.rt.time();
    w.bc->OnTriggerEnter(volume);
    if (row.leave_at >= 0) {
      // RunUntil measures from t0 and not from now, so the later call adds just the rest: leaving
      // at 2.9 and checking at 4.0 runs 1.1 s more.
      w.RunUntil(t0, row.leave_at);
      w.bc->OnTriggerExit(volume);
    }
    w.RunUntil(t0, row.check_at);
    EXPECT_EQ(w.gc->fuelDialog->active_self(), row.dialog);
    EXPECT_FALSE(w.Parked()) << "a fuel station never freezes the bus";
  }
}

TEST(BusContacts, OtherVolumesAreIgnored) {
  World w;
  engine::GameObject& other = Volume(w, "Untagged", {60, 0, 0});
  w.bc->OnTriggerEnter(*other.get_component<engine::Collider>());
  EXPECT_EQ(w.bc->running_sequences("ParkBus"), 0);
  EXPECT_EQ(w.bc->running_sequences("EnableFuelStationDialog"), 0);
  // Longer than the 3 s fuel wait, so a dialog wrongly scheduled would be open by now.
  w.Run(4.0);
  EXPECT_FALSE(w.gc->missionFailedDialog->active_self());
  EXPECT_FALSE(w.gc->fuelDialog->active_self());
}

// The whole visit from real contacts: the bus is put into the stop's volume
// and taken out again, and the physics world reports it.
TEST(BusContacts, PhysicsVolumesDriveTheVisit) {
  {
    SCOPED_TRACE("in and out again within 3 s");
    World w;
    const glm::vec3 start = w.bus->position();
    // Keeps the bus's own height, so that it is neither sunk into the ground nor dropped onto it.
    w.bus->set_position(stop_place(0) + glm::vec3(0, start.y, 0));
    w.Frames(2);
    EXPECT_EQ(w.bc->running_sequences("ParkBus"), 1);
    EXPECT_EQ(w.bc->parking_stop(), w.stops[0]);
    w.Run(1.0);
    // The volume reaches 7 from the stop and the bus 5.5 from its centre, so contact ends beyond
    // 12.5 along the route; the start is about 40 away.
    w.bus->set_position(start);
    w.Frames(2);
    EXPECT_EQ(w.bc->running_sequences("ParkBus"), 0);
    w.Run(4.0);
    EXPECT_FALSE(w.Parked());
    EXPECT_TRUE(w.MarkerOn(w.stops[0]));
  }
  {
    SCOPED_TRACE("staying in");
    World w;
    w.bus->set_position(stop_place(0) + glm::vec3(0, w.bus->position().y, 0));
    // Slightly more than the 4.1 s ParkAt uses, because the entry has to come from a physics step
    // first.
    w.Run(4.2);
    EXPECT_TRUE(w.Parked());
    EXPECT_TRUE(w.DoorButtonShown());
    EXPECT_FALSE(w.stops[0]->active_self());
    // The stop went away under the bus: no exit, nothing restarts.
    w.Run(4.0);
    EXPECT_EQ(w.bc->running_sequences("ParkBus"), 0);
  }
}

}  // namespace
}  // namespace bus_test
