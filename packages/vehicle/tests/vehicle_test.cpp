#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/game_object.hpp"
#include "engine/core/runtime.hpp"
#include "engine/physics/physics.hpp"
#include "engine/physics/shape_cast.hpp"
#include "packages/vehicle/controls.hpp"
#include "packages/vehicle/driving_camera.hpp"
#include "packages/vehicle/vehicle_controller.hpp"

namespace {

using engine::GameObject;
using engine::Rigidbody;
using engine::Scene;
using vehicle::Controls;
using vehicle::VehicleController;

// What the bus's own behaviour would read when it hits something.
class HitProbe : public engine::Component {
 public:
  std::vector<std::string> tags;
  // Minus one means no hit yet; a later hit overwrites both numbers, while the tags pile up in
  // order of contact.
  float speed = -1.0f;
  float impact = -1.0f;
  void OnCollisionEnter(engine::Collision& c) override {
    tags.push_back(c.game_object().tag());
    speed = game_object().get_component<Rigidbody>()->speed();
    impact = glm::length(c.relative_velocity());
  }
};

// Builds the bus with its origin at road level. The box is 2.6 m high and centred at 1.75 m, so
// its underside is at 1.75 - 1.3 = 0.45 m: the wheels' springs carry the bus, not the box.
GameObject& make_bus(Scene& s, glm::vec3 pos = {0, 0, 0}) {
  auto guard = s.building();
  GameObject& bus = s.create("KivBus1(Clone)");
  bus.set_position(pos);
  auto& body = bus.add_component<engine::BoxCollider>();
  body.size = {2.5f, 2.6f, 10.5f};
  body.center = {0, 1.75f, 0};
  bus.add_component<Rigidbody>();
  bus.add_component<VehicleController>();
  bus.add_component<HitProbe>();
  return bus;
}

// The box takes half sizes, so a centre at y = -0.5 with a half height of 0.5 puts the surface at
// y = 0, the level the height checks count from.
void make_ground(Scene& s) {
  engine::StaticOptions road;
  road.layer = engine::kGroundLayer;
  s.service<engine::PhysicsWorld>().add_static_box({0, -0.5f, 0}, {2000, 0.5f, 2000},
                                                   glm::quat(1, 0, 0, 0), road);
}

// Zero along +z, 90 along +x, negative toward -x; the result jumps between 180 and -180 when
// facing straight back.
float yaw_deg(const GameObject& o) {
  const glm::vec3 f = o.forward();
  return std::atan2(f.x, f.z) * 180.0f / 3.14159265f;
}

class VehicleTest : public ::testing::Test {
 protected:
  VehicleTest() {
    runtime.register_scene("Road", [](Scene& s) { make_ground(s); });
    scene = &runtime.load_scene_now("Road");
    bus = &make_bus(*scene);
    car = bus->get_component<VehicleController>();
    rb = bus->get_component<Rigidbody>();
    run(1.0);  // settle on the springs
  }
  // Rounds to whole frames, so run(0.1) is 6 steps; truncating could lose one when the product
  // lands just under a whole number.
  void run(double seconds) {
    const int n = int(std::lround(seconds * 60.0));
    for (int i = 0; i < n; ++i) runtime.step(1.0 / 60.0);
  }
  void drive(float steer, float throttle, float brake) {
    car->set_controls(Controls{steer, throttle, brake, false});
  }
  engine::Runtime runtime;
  Scene* scene = nullptr;
  GameObject* bus = nullptr;
  VehicleController* car = nullptr;
  Rigidbody* rb = nullptr;
};

TEST_F(VehicleTest, StandsOnItsWheelsAtRoadLevel) {
  EXPECT_TRUE(car->on_ground());
  EXPECT_NEAR(bus->position().y, 0.0f, 0.08f);
  EXPECT_LT(car->speed(), 0.05f);
  EXPECT_EQ(car->wheel_poses().size(), 4u);
}

TEST_F(VehicleTest, AcceleratesPastFifteenWithinFourSecondsThenBrakesToRest) {
  drive(0, 1, 0);
  double t = 0;
  while (car->speed() <= 15.0f && t < 10.0) {
    run(0.1);
    t += 0.1;
  }
  EXPECT_LE(t, 4.0);
  EXPECT_GT(car->forward_speed(), 15.0f);
  EXPECT_NEAR(bus->position().x, 0.0f, 0.3f);  // straight on
  EXPECT_NEAR(yaw_deg(*bus), 0.0f, 2.0f);

  // Top speed holds at the bus's limit.
  run(12.0);
  // Drive force fades to nothing at max_speed, so the engine cannot push the bus beyond it; drag
  // balances the fading force a little below, hence the wider margin on the low side.
  EXPECT_LT(car->speed(), car->stats.max_speed + 0.5f);
  EXPECT_GT(car->speed(), car->stats.max_speed - 3.0f);

  const float z0 = bus->position().z;
  drive(0, 0, 1);
  t = 0;
  // A brake held below 0.5 m/s becomes reverse drive, so the loop ends at 0.3 and the pedals are
  // let go before the bus sets off backwards.
  while (car->forward_speed() > 0.3f && t < 10.0) {
    run(1.0 / 60.0);
    t += 1.0 / 60.0;
  }
  EXPECT_LT(t, 6.0);
  EXPECT_LT(bus->position().z - z0, 70.0f);
  drive(0, 0, 0);
  run(2.0);
  EXPECT_LT(car->speed(), 0.3f);
}

TEST_F(VehicleTest, TurnsTowardTheSideItIsSteered) {
  struct Case {
    float steer;
    float sign;
  };
  for (Case c : {Case{1.0f, 1.0f}, Case{-1.0f, -1.0f}}) {
    SCOPED_TRACE(c.steer);
    // Both cases share one bus, so pose and velocities are reset, and half a second without steer
    // lets the wheel wind back from the last lock at its finite rate.
    bus->set_position({0, 0, 0});
    bus->set_rotation(glm::quat(1, 0, 0, 0));
    rb->set_velocity({0, 0, 0});
    rb->set_angular_velocity({0, 0, 0});
    drive(0, 0, 1);
    run(0.5);
    drive(c.steer, 0.5f, 0);
    run(4.0);
    // Multiplying by the sign mirrors the left turn, so one set of bounds serves both cases: yaw,
    // x and steering angle are all positive to the right.
    EXPECT_GT(c.sign * yaw_deg(*bus), 45.0f);
    EXPECT_GT(c.sign * bus->position().x, 3.0f);
    EXPECT_GT(c.sign * car->steer_angle(), 5.0f);
    EXPECT_GT(bus->up().y, 0.97f);  // upright through the turn
  }
}

TEST_F(VehicleTest, BrakingFromAStandstillReverses) {
  drive(0, 0, 1);
  run(3.0);
  EXPECT_TRUE(car->reversing());
  EXPECT_LT(car->forward_speed(), -2.0f);
  EXPECT_GT(car->forward_speed(), -car->stats.reverse_speed - 0.5f);
  // Throttle while rolling back stops the bus before it goes forward.
  drive(0, 1, 0);
  // Twelve steps: while the bus rolls back faster than 0.5 m/s, the throttle works the brakes
  // instead of the engine.
  run(0.2);
  EXPECT_LT(car->forward_speed(), 0.5f);
  run(3.0);
  EXPECT_GT(car->forward_speed(), 3.0f);
  EXPECT_FALSE(car->reversing());
}

TEST_F(VehicleTest, WithoutPlayerControlInputIsIgnoredAndTheBusHoldsStill) {
  // A moving bus stops; a standing one stays, whatever the input says.
  drive(0, 1, 0);
  run(3.0);
  ASSERT_GT(car->speed(), 8.0f);
  // Full throttle is still requested here; switching control off makes the controller ignore it
  // and apply the full brake force.
  car->player_control = false;
  run(5.0);
  EXPECT_LT(car->speed(), 0.1f);
  const glm::vec3 held = bus->position();
  engine::DriveAxes axes;
  axes.throttle = 1;
  axes.steer = 1;
  runtime.input().set_drive(axes);
  car->use_engine_input();
  run(3.0);
  EXPECT_LT(glm::length(bus->position() - held), 0.05f);
  EXPECT_EQ(car->controls().throttle, 0.0f);
  // Back on, the engine's drive axes move it.
  car->player_control = true;
  // The axes set above still stand and use_engine_input is still in effect, so no further call is
  // needed.
  run(2.0);
  EXPECT_GT(car->forward_speed(), 3.0f);
}

TEST_F(VehicleTest, HittingATrafficCarReportsTheCarAndTheBusSpeed) {
  {
    auto guard = scene->building();
    GameObject& other = scene->create("Car");
    other.set_tag("TrafficCar");
    // The car's near face is at 60 - 2.1 = 57.9 m and the bus's front at about 5.25 m, which
    // leaves some 53 m to gather speed.
    other.set_position({0, 0, 60});
    auto& box = other.add_component<engine::BoxCollider>();
    box.size = {1.8f, 1.4f, 4.2f};
    box.center = {0, 0.7f, 0};
    other.add_component<Rigidbody>().mass = 1200;
  }
  drive(0, 1, 0);
  run(7.0);
  auto& probe = *bus->get_component<HitProbe>();
  ASSERT_FALSE(probe.tags.empty());
  EXPECT_EQ(probe.tags.front(), "TrafficCar");
  EXPECT_GT(probe.impact, 12.0f);  // bus speed just before the hit
  EXPECT_GT(probe.speed, 10.0f);   // a heavy bus barely slows
}

TEST_F(VehicleTest, FreezingTheBusHoldsItAndClearingLetsItDriveOff) {
  drive(0, 1, 0);
  run(2.0);
  rb->freeze_all();
  car->player_control = false;
  bus->set_position({5, bus->position().y, 30});
  bus->set_rotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));
  run(3.0);
  EXPECT_NEAR(bus->position().x, 5.0f, 1e-4f);
  EXPECT_NEAR(bus->position().z, 30.0f, 1e-4f);
  EXPECT_NEAR(yaw_deg(*bus), 90.0f, 0.01f);
  rb->clear_constraints();
  // The full throttle set at the start was only ignored, not cleared, so handing control back is
  // enough to drive off.
  car->player_control = true;
  run(3.0);
  EXPECT_GT(bus->position().x, 15.0f);  // drives off along its new heading
}

TEST_F(VehicleTest, NewStatsTakeEffectAtOnce) {
  car->stats.max_speed = 12.0f;
  car->stats.mass = 6000.0f;
  drive(0, 1, 0);
  run(10.0);
  EXPECT_FLOAT_EQ(rb->mass, 6000.0f);
  EXPECT_LT(car->speed(), 12.5f);
  EXPECT_GT(car->speed(), 10.0f);
  EXPECT_NEAR(bus->position().y, 0.0f, 0.1f);  // still on its wheels
}

// Makes a fresh runtime for each call so nothing carries over. Ten seconds of weaving, with
// throttle for 400 steps and then 0.7 brake for 200, give ten sampled positions, the last position
// and the last heading: 12 entries.
std::vector<glm::vec3> drive_route() {
  engine::Runtime rt;
  rt.register_scene("Road", [](Scene& s) { make_ground(s); });
  Scene& s = rt.load_scene_now("Road");
  GameObject& bus = make_bus(s);
  auto* car = bus.get_component<VehicleController>();
  std::vector<glm::vec3> trace;
  for (int i = 0; i < 600; ++i) {
    const float steer = std::sin(float(i) * 0.02f);
    car->set_controls(Controls{steer, i < 400 ? 1.0f : 0.0f, i >= 400 ? 0.7f : 0.0f, false});
    rt.step(1.0 / 60.0);
    if (i % 60 == 0) trace.push_back(bus.position());
  }
  trace.push_back(bus.position());
  trace.push_back(bus.forward());
  return trace;
}

TEST(VehicleDeterminism, TheSameInputsGiveTheSamePoses) {
  const auto a = drive_route();
  const auto b = drive_route();
  EXPECT_EQ(a, b);
  // The entry before the last is the final position; being over 50 m out shows the two runs did
  // not match merely by standing still.
  EXPECT_GT(glm::length(a[a.size() - 2]), 50.0f);
}

// A bus to follow (with a solid body when `body` has a size) and the
// driving camera pointed at it.
struct CameraRig {
  GameObject* target;
  vehicle::DrivingCamera* cam;
};
CameraRig camera_rig(Scene& s, glm::vec3 body = glm::vec3(0.0f), float body_centre_y = 0.0f) {
  auto guard = s.building();
  CameraRig r;
  r.target = &s.create("Bus");
  if (body.x > 0.0f) {
    auto& box = r.target->add_component<engine::BoxCollider>();
    box.size = body;
    box.center = {0, body_centre_y, 0};
  }
  r.cam = &s.create("Camera").add_component<vehicle::DrivingCamera>();
  r.cam->target = r.target;
  return r;
}

TEST(DrivingCamera, FollowsBehindTheTargetAndStaysPutWhenDisabled) {
  engine::Runtime rt;
  rt.register_scene("Cam", [](Scene&) {});
  Scene& s = rt.load_scene_now("Cam");
  const CameraRig made = camera_rig(s);
  GameObject* const target = made.target;
  vehicle::DrivingCamera* const cam = made.cam;
  rt.step(1.0 / 60.0);
  GameObject& rig = cam->game_object();
  EXPECT_NEAR(rig.position().z, -cam->distance, 1e-3f);
  EXPECT_NEAR(rig.position().y, cam->height, 1e-3f);
  EXPECT_GT(rig.forward().z, 0.8f);  // looking ahead over the bus

  target->set_position({0, 0, 100});
  target->set_euler_angles({0, 90, 0});
  rt.step(1.0 / 60.0);
  const glm::vec3 one_frame = rig.position();
  EXPECT_LT(one_frame.z, 50.0f);  // eases, no jump
  for (int i = 0; i < 300; ++i) rt.step(1.0 / 60.0);
  EXPECT_NEAR(rig.position().x, -cam->distance, 0.1f);  // behind a bus facing +x
  EXPECT_NEAR(rig.position().z, 100.0f, 0.1f);

  cam->set_enabled(false);
  rig.set_position({7, 8, 9});
  for (int i = 0; i < 30; ++i) rt.step(1.0 / 60.0);
  EXPECT_EQ(rig.position(), glm::vec3(7, 8, 9));
  cam->set_enabled(true);
  rt.step(1.0 / 60.0);
  EXPECT_NE(rig.position(), glm::vec3(7, 8, 9));
}

// Something put down between the bus and its follow spot, 8 m behind it:
// solids (a building, a pole, a car) and the camera's own sight markers pull
// the camera in front of them at once (it is never behind them); a stop zone
// and a walker the bus passes through do not; once the thing is gone the
// camera eases back out.
TEST(DrivingCamera, KeepsAClearLineToTheBusPastWhatStandsInTheWay) {
  enum class Kind { Building, Pole, Car, SightMarker, Zone, Walker };
  struct Case {
    const char* name;
    Kind kind;
    bool pulls_in;
  };
  const Case cases[] = {{"building", Kind::Building, true}, {"pole", Kind::Pole, true},
                        {"traffic car", Kind::Car, true},   {"sign", Kind::SightMarker, true},
                        {"stop zone", Kind::Zone, false},   {"walker", Kind::Walker, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::Runtime rt;
    rt.register_scene("Cam", [](Scene& s) {
      engine::StaticOptions road;
      road.layer = engine::kGroundLayer;
      s.service<engine::PhysicsWorld>().add_static_box({0, -0.5f, 0}, {100, 0.5f, 100},
                                                       glm::quat(1, 0, 0, 0), road);
      vehicle::make_sight_layer(s.service<engine::PhysicsWorld>());
    });
    Scene& s = rt.load_scene_now("Cam");
    const CameraRig made = camera_rig(s, {2.5f, 2.5f, 11.0f}, 1.75f);
    GameObject* const target = made.target;
    vehicle::DrivingCamera* const cam = made.cam;
    rt.step(1.0 / 60.0);
    GameObject& rig = cam->game_object();
    const glm::vec3 open = rig.position();
    EXPECT_NEAR(open.z, -cam->distance, 1e-3f);

    // Straddling the line from the bus to its camera, 8 m behind the bus.
    GameObject* thing = nullptr;
    int box = 0;
    auto& world = s.service<engine::PhysicsWorld>();
    {
      auto guard = s.building();
      if (c.kind == Kind::Building) {
        box = world.add_static_box({0, 6, -8}, {10, 6, 2}, glm::quat(1, 0, 0, 0));
      } else {
        thing = &s.create(c.name);
        thing->set_position({0, 0, -8});
        if (c.kind == Kind::Car || c.kind == Kind::Walker) {
          auto& rb = thing->add_component<Rigidbody>();
          rb.use_gravity = false;
          rb.is_kinematic = c.kind == Kind::Walker;
          rb.collision_response = c.kind != Kind::Walker;
        }
        if (c.kind == Kind::Car || c.kind == Kind::Zone) {
          auto& b = thing->add_component<engine::BoxCollider>();
          b.size = c.kind == Kind::Car ? glm::vec3(4.2f, 1.5f, 1.8f) : glm::vec3(4, 4, 4);
          b.center = c.kind == Kind::Car ? glm::vec3(0, 3.0f, 0) : glm::vec3(0, 2, 0);
          b.is_trigger = c.kind == Kind::Zone;
        } else {
          auto& p = thing->add_component<engine::CapsuleCollider>();
          p.radius = 0.15f;
          p.height = 6.0f;
          p.center = {0, 3, 0};
          if (c.kind == Kind::SightMarker) {
            p.is_trigger = true;
            p.layer = vehicle::kSightLayer;
          }
        }
      }
    }
    // Where the camera may stand: short of the first thing on the line.
    engine::CastFilter solid;
    solid.ignore = target;
    solid.hit_triggers = c.kind == Kind::SightMarker;
    auto blocked_from = [&](const glm::vec3& from) {
      const glm::vec3 pivot = target->position() + glm::vec3(0, cam->look_height, 0);
      return engine::cast_ray(world, pivot, from, solid);
    };
    for (int i = 0; i < 60; ++i) {
      rt.step(1.0 / 60.0);
      if (c.pulls_in) {
        EXPECT_FALSE(blocked_from(rig.position())) << "behind it at frame " << i;
      }
    }
    const float z = rig.position().z;
    if (!c.pulls_in) {
      EXPECT_NEAR(z, open.z, 1e-3f);
      continue;
    }
    EXPECT_GT(z, -8.0f + 0.3f);  // on the bus's side of it
    EXPECT_LT(z, -2.0f);         // still behind the bus

    // Gone: back out, gently.
    if (box) world.remove_static(box);
    if (thing) s.destroy(*thing);
    rt.step(1.0 / 60.0);
    const float first = rig.position().z;
    EXPECT_LT(first, z + 1e-4f);
    EXPECT_GT(first, z - 0.5f);
    for (int i = 0; i < 300; ++i) rt.step(1.0 / 60.0);
    EXPECT_NEAR(rig.position().z, open.z, 0.05f);
  }
}

// Backing up at speed the bus does not run into its lagging camera: the
// camera backs off with it, its usual distance behind; driving forward it
// still trails a little (it eases after the bus).
TEST(DrivingCamera, BacksOffWithABusBackingUp) {
  engine::Runtime rt;
  rt.register_scene("Cam", [](Scene&) {});
  Scene& s = rt.load_scene_now("Cam");
  const CameraRig made = camera_rig(s);
  GameObject* const target = made.target;
  vehicle::DrivingCamera* const cam = made.cam;
  rt.step(1.0 / 60.0);
  auto behind = [&] { return target->position().z - cam->game_object().position().z; };
  for (const float speed : {-7.0f, 7.0f}) {
    SCOPED_TRACE(speed);
    float nearest = 1e9f;
    for (int i = 0; i < 120; ++i) {
      target->set_position(target->position() + glm::vec3(0, 0, speed / 60.0f));
      rt.step(1.0 / 60.0);
      nearest = std::min(nearest, behind());
    }
    if (speed < 0.0f) {
      EXPECT_GT(nearest, cam->distance - 0.05f);
    } else {
      EXPECT_GT(behind(), cam->distance + 0.5f);
    }
  }
}

// Backed up to a wall (or a tree, a post) the camera cannot stay behind the
// bus: it comes in and rises over the roof, and is never inside the body or
// behind the wall; a wall farther back leaves it at its usual height.
TEST(DrivingCamera, BackedUpToAWallItRisesOverTheRoof) {
  struct Case {
    float gap;  // from the bus's rear to the wall
    bool rises;
  };
  for (const Case c : {Case{0.6f, true}, Case{1.5f, true}, Case{12.0f, false}}) {
    SCOPED_TRACE(c.gap);
    engine::Runtime rt;
    rt.register_scene("Cam", [](Scene& s) {
      engine::StaticOptions road;
      road.layer = engine::kGroundLayer;
      s.service<engine::PhysicsWorld>().add_static_box({0, -0.5f, 0}, {100, 0.5f, 100},
                                                       glm::quat(1, 0, 0, 0), road);
    });
    Scene& s = rt.load_scene_now("Cam");
    const float rear = 5.5f, roof = 3.0f;
    vehicle::DrivingCamera* const cam = camera_rig(s, {2.5f, 2.5f, 2.0f * rear}, roof - 1.25f).cam;
    const float wall = -rear - c.gap;
    s.service<engine::PhysicsWorld>().add_static_box({0, 5, wall - 0.5f}, {10, 5, 0.5f});
    for (int i = 0; i < 120; ++i) rt.step(1.0 / 60.0);
    const glm::vec3 p = cam->game_object().position();
    EXPECT_GT(p.z, wall) << "behind the wall";
    const bool over_body = std::fabs(p.x) < 1.25f + cam->clearance && p.z > -rear - cam->clearance;
    if (over_body) {
      EXPECT_GT(p.y, roof + cam->clearance) << "inside the body";
    }
    if (c.rises) {
      EXPECT_GT(p.y, roof + 1.0f) << "down at the rear panel";
    } else {
      EXPECT_NEAR(p.y, cam->height, 0.05f);
    }
  }
}

// A car crossing behind the bus at town speed, right through the line of
// sight: the camera glides in ahead of it and out again without a jolt.
TEST(DrivingCamera, GlidesRoundACarCrossingBehindTheBus) {
  engine::Runtime rt;
  rt.register_scene("Cam", [](Scene&) {});
  Scene& s = rt.load_scene_now("Cam");
  GameObject* target;
  GameObject* car;
  vehicle::DrivingCamera* cam;
  {
    auto guard = s.building();
    target = &s.create("Bus");
    cam = &s.create("Camera").add_component<vehicle::DrivingCamera>();
    cam->target = target;
    car = &s.create("Car");
    car->set_position({-20, 3.5f, -9});
    auto& rb = car->add_component<Rigidbody>();
    rb.use_gravity = false;
    auto& b = car->add_component<engine::BoxCollider>();
    b.size = {4.2f, 1.5f, 1.8f};
  }
  rt.step(1.0 / 60.0);
  car->get_component<Rigidbody>()->set_velocity({10, 0, 0});
  GameObject& rig = cam->game_object();
  glm::vec3 last = rig.position();
  float biggest_step = 0.0f, nearest = 1e9f;
  for (int i = 0; i < 6 * 60; ++i) {
    rt.step(1.0 / 60.0);
    biggest_step = std::max(biggest_step, glm::length(rig.position() - last));
    last = rig.position();
    nearest = std::min(nearest, -rig.position().z);
    // Never inside the car.
    const glm::vec3 d = glm::abs(rig.position() - car->position());
    EXPECT_FALSE(d.x < 2.1f && d.y < 0.75f && d.z < 0.9f) << "in the car at frame " << i;
  }
  EXPECT_LT(nearest, 8.5f);                             // it did come in front of the car
  EXPECT_LT(biggest_step, 0.8f);                        // at 60 frames a second: no pop
  EXPECT_NEAR(rig.position().z, -cam->distance, 0.1f);  // and went back out
}

TEST(ControlsSettings, IsOneRecordForTheProcess) {
  auto& a = vehicle::ControlsSettings::instance();
  // The record outlives the test, so it is reset on both sides: before, to drop what others set,
  // and after, to leave them the defaults.
  a.reset();
  a.mode = vehicle::ControlsMode::Mobile;
  a.tilt = true;
  EXPECT_EQ(vehicle::ControlsSettings::instance().mode, vehicle::ControlsMode::Mobile);
  EXPECT_TRUE(vehicle::ControlsSettings::instance().tilt);
  a.reset();
  EXPECT_EQ(a.mode, vehicle::ControlsMode::Desktop);
  EXPECT_FALSE(a.tilt || a.steering_wheel);
}

}  // namespace
