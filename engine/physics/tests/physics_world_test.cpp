/*
 * Runs small scenes through a real Runtime in steps of 1/60 s and checks what the physics world
 * does to poses, velocities, events and queries. The fixture loads an empty scene, its helpers put
 * trigger zones and moving bodies into it, and a Recorder on each of those writes down the
 * callbacks it gets. A test then sets velocities or positions, steps, and compares the event lists
 * and poses with values worked out from speed and time. Event lists are compared whole, so a
 * repeated or stray event fails a test as surely as a missing one. The determinism test at the end
 * builds its own Runtime twice instead of using the fixture.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/game_object.hpp"
#include "engine/core/runtime.hpp"
#include "engine/physics/physics.hpp"

namespace {

using engine::BoxCollider;
using engine::CapsuleCollider;
using engine::Collider;
using engine::Collision;
using engine::GameObject;
using engine::PhysicsWorld;
using engine::Rigidbody;
using engine::Scene;
using engine::SphereCollider;

// Writes down every physics event its object receives.
class Recorder : public engine::Component {
 public:
  std::vector<std::string> events;
  // Stays -1 until a collision arrives on an object that has a Rigidbody.
  float speed_at_hit = -1.0f;
  glm::vec3 relative_velocity{0.0f};
  glm::vec3 normal{0.0f};
  std::vector<std::string> collider_objects;
  // Events are per object: name the body a collider belongs to.
  static std::string owner(Collider& c) {
    // A collider on a child resolves to the body above it, so a touch by "Nose" is logged as
    // "Ball". A zone has no body and goes by its own object's name.
    Rigidbody* rb = c.attached_rigidbody();
    return rb ? rb->game_object().name() : c.game_object().name();
  }
  void OnTriggerEnter(Collider& other) override {
    events.push_back("enter " + owner(other));
    collider_objects.push_back(other.game_object().name());
  }
  void OnTriggerExit(Collider& other) override {
    events.push_back("exit " + owner(other));
    collider_objects.push_back(other.game_object().name());
  }
  void OnCollisionEnter(Collision& c) override {
    events.push_back("hit " + c.game_object().name());
    // Read inside the callback, so it shows the body's speed at the moment the event is delivered,
    // while relative_velocity comes from the collision itself.
    if (auto* rb = game_object().get_component<Rigidbody>()) speed_at_hit = rb->speed();
    relative_velocity = c.relative_velocity();
    normal = c.contact().normal;
  }
};

class PhysicsTest : public ::testing::Test {
 protected:
  // The registered scene is empty: each test adds its objects after loading, and gets a fresh
  // Runtime and world with its own fixture.
  PhysicsTest() {
    runtime.register_scene("Test", [](Scene&) {});
    scene = &runtime.load_scene_now("Test");
  }
  void steps(int n) {
    // Sixty calls make one second, which is how the tests turn speeds into distances: 6 m/s over
    // 42 steps is 4.2 m.
    for (int i = 0; i < n; ++i) runtime.step(1.0 / 60.0);
  }
  GameObject& trigger_zone(const std::string& name, glm::vec3 pos, glm::vec3 size) {
    // The guard lives until the function returns, so the collider is sized and made a trigger
    // while the scene is still held in building mode.
    auto guard = scene->building();
    GameObject& o = scene->create(name);
    o.set_position(pos);
    auto& box = o.add_component<BoxCollider>();
    box.size = size;
    box.is_trigger = true;
    o.add_component<Recorder>();
    return o;
  }
  enum class Shape { Box, Sphere, Capsule };
  // Gravity is off by default, so a body keeps a straight line at constant speed and its position
  // can be predicted. Velocity is set by the caller after this returns.
  GameObject& mover(const std::string& name, glm::vec3 pos, Shape shape, bool gravity = false) {
    auto guard = scene->building();
    GameObject& o = scene->create(name);
    o.set_position(pos);
    switch (shape) {
      case Shape::Box:
        o.add_component<BoxCollider>().size = glm::vec3(1.0f);
        break;
      case Shape::Sphere:
        o.add_component<SphereCollider>().radius = 0.5f;
        break;
      case Shape::Capsule: {
        auto& c = o.add_component<CapsuleCollider>();
        c.radius = 0.4f;
        c.height = 1.8f;
        // Half the height, which puts the capsule's lower end at the object's origin; the box and
        // the sphere are centred on theirs.
        c.center = glm::vec3(0, 0.9f, 0);
        break;
      }
    }
    auto& rb = o.add_component<Rigidbody>();
    rb.use_gravity = gravity;
    rb.mass = 10.0f;
    o.add_component<Recorder>();
    return o;
  }
  // Dereferences without a check: the object must have a Recorder and must not have been
  // destroyed.
  static Recorder& rec(GameObject& o) { return *o.get_component<Recorder>(); }

  engine::Runtime runtime;
  Scene* scene = nullptr;
};

TEST_F(PhysicsTest, MoverPassingThroughAVolumeEntersAndExitsOncePerPairForEveryShape) {
  for (Shape shape : {Shape::Box, Shape::Sphere, Shape::Capsule}) {
    SCOPED_TRACE(int(shape));
    GameObject& zone = trigger_zone("Zone", {0, 0, 0}, {4, 4, 4});
    GameObject& ball = mover("Ball", {0, 0, -6}, shape);
    {
      // A second collider on a child counts as the same object.
      auto guard = scene->building();
      GameObject& nose = scene->create("Nose", &ball);
      nose.set_local_position({0, 0, 0.6f});
      // Reaches 0.9 m ahead of the ball's origin, further than any of the three main shapes, so
      // the nose enters first and the main collider follows. That second touch must not raise
      // another enter.
      nose.add_component<SphereCollider>().radius = 0.3f;
    }
    ball.get_component<Rigidbody>()->set_velocity({0, 0, 6});
    // The zone spans z = -2 to 2. The ball's origin is now at -1.8 and the tip of its nose at
    // -0.9.
    steps(42);  // 4.2 m: the front is inside
    EXPECT_EQ(rec(ball).events, std::vector<std::string>{"enter Zone"});
    EXPECT_EQ(rec(zone).events, std::vector<std::string>{"enter Ball"});
    // Another 9 m brings the origin to z = 7.2, so both colliders have left and a single exit is
    // due.
    steps(90);  // well past the far side
    EXPECT_EQ(rec(ball).events, (std::vector<std::string>{"enter Zone", "exit Zone"}));
    EXPECT_EQ(rec(zone).events, (std::vector<std::string>{"enter Ball", "exit Ball"}));
    // The zone is handed whichever of the ball's colliders touched.
    for (const std::string& n : rec(zone).collider_objects) EXPECT_TRUE(n == "Ball" || n == "Nose");
    EXPECT_GT(ball.position().z, 3.0f);  // triggers push nothing
    engine::destroy(zone);
    engine::destroy(ball);
    steps(1);
  }
}

TEST_F(PhysicsTest, LeavingTheWorldFiresNoExitAndComingBackEntersAgain) {
  struct Case {
    const char* name;
    std::function<void(GameObject& zone, GameObject& ball)> leave;
    // False when leave destroys the zone: its Recorder may then not be read, nor the zone switched
    // back on or destroyed again.
    bool zone_survives;
  };
  const std::vector<Case> cases = {
      {"zone deactivated", [](GameObject& z, GameObject&) { z.set_active(false); }, true},
      {"zone destroyed", [](GameObject& z, GameObject&) { engine::destroy(z); }, false},
      {"ball deactivated", [](GameObject&, GameObject& b) { b.set_active(false); }, true},
      {"trigger collider disabled",
       [](GameObject& z, GameObject&) { z.get_component<BoxCollider>()->set_enabled(false); },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameObject& zone = trigger_zone("Zone", {0, 0, 0}, {4, 4, 4});
    // Starts at the zone's centre without moving, so the overlap lasts through the whole case and
    // only leaving the world can end it.
    GameObject& ball = mover("Ball", {0, 0, 0}, Shape::Sphere);
    steps(2);
    ASSERT_EQ(rec(ball).events, std::vector<std::string>{"enter Zone"});
    c.leave(zone, ball);
    steps(5);
    // The survivor's list must not grow: an exit is raised for moving apart, not for a partner
    // that vanishes.
    EXPECT_EQ(rec(ball).events, std::vector<std::string>{"enter Zone"});
    if (c.zone_survives) {
      EXPECT_EQ(rec(zone).events, std::vector<std::string>{"enter Ball"});
      // Back in the world while overlapping: a fresh enter.
      zone.set_active(true);
      // All three switches are turned on whichever one the case turned off. Those already on must
      // change nothing, or the ball would log more than one new enter.
      ball.set_active(true);
      zone.get_component<BoxCollider>()->set_enabled(true);
      steps(2);
      EXPECT_EQ(rec(ball).events, (std::vector<std::string>{"enter Zone", "enter Zone"}));
      engine::destroy(zone);
    }
    engine::destroy(ball);
    steps(1);
  }
}

TEST_F(PhysicsTest, CollisionBeginReportsTheOtherObjectTheImpactSpeedAndTheNormal) {
  PhysicsWorld& world = scene->service<PhysicsWorld>();
  GameObject* wall;
  {
    auto guard = scene->building();
    wall = &scene->create("Wall");
    wall->set_tag("Wall");
  }
  engine::StaticOptions wall_options;
  wall_options.owner = wall;
  // The second argument is half extents, so the near face is at z = 9.5 and the box, 0.5 m deep
  // from its centre, touches at z = 9. At 12 m/s that takes 45 steps, well inside the 60 run here.
  world.add_static_box({0, 0, 10}, {5, 5, 0.5f}, glm::quat(1, 0, 0, 0), wall_options);
  world.add_static_box({0, -20, 0}, {5, 0.5f, 5});  // ownerless: raises nothing

  GameObject& box = mover("Box", {0, 0, 0}, Shape::Box);
  box.get_component<Rigidbody>()->set_velocity({0, 0, 12});
  steps(60);
  ASSERT_EQ(rec(box).events, std::vector<std::string>{"hit Wall"});
  // The relative velocity is the one from before the impact, so it still shows the full 12 m/s
  // although the body has already been slowed when the event arrives.
  EXPECT_NEAR(glm::length(rec(box).relative_velocity), 12.0f, 0.1f);
  EXPECT_LT(rec(box).normal.z, -0.9f);      // from the wall toward the box
  EXPECT_LT(rec(box).speed_at_hit, 12.0f);  // after the solver has stopped it
  EXPECT_LT(box.position().z, 9.6f);
}

TEST_F(PhysicsTest, FrozenAxesHoldABodyAndClearingThemFreesIt) {
  GameObject& body = mover("Body", {0, 10, 0}, Shape::Box, /*gravity=*/true);
  Rigidbody& rb = *body.get_component<Rigidbody>();
  steps(10);
  // Makes sure the body was really falling, so that holding still afterwards is the work of the
  // freeze.
  ASSERT_LT(body.position().y, 10.0f);
  rb.freeze_all();
  rb.set_velocity({3, 3, 3});
  // On 10 kg this would add 10 m/s per axis. The freeze has to cancel it along with the written
  // velocity and gravity.
  rb.add_impulse({100, 100, 100});
  const glm::vec3 held = body.position();
  const glm::quat held_rot = body.rotation();
  steps(120);
  // Compared exactly, without a tolerance: a frozen body may not creep even by rounding.
  EXPECT_EQ(body.position(), held);
  EXPECT_EQ(body.rotation(), held_rot);
  EXPECT_EQ(rb.velocity(), glm::vec3(0.0f));

  // Position frozen on y only: it slides sideways but does not fall.
  rb.freeze_position(false, true, false);
  rb.set_velocity({2, 0, 0});
  steps(60);
  EXPECT_NEAR(body.position().x, held.x + 2.0f, 0.05f);
  EXPECT_FLOAT_EQ(body.position().y, held.y);

  rb.clear_constraints();
  steps(30);
  EXPECT_LT(body.position().y, held.y - 1.0f);
  // Half a second of free fall at 9.81 m/s² gives about 4.9 m/s and 1.2 m, a little beyond both
  // limits. Speed saved up while y was frozen would not be noticed by these one-sided checks.
  EXPECT_LT(rb.velocity().y, -4.0f);
}

TEST_F(PhysicsTest, GameCodeMovingADynamicBodyTeleportsItAndKeepsItsVelocity) {
  GameObject& body = mover("Body", {0, 0, 0}, Shape::Sphere);
  Rigidbody& rb = *body.get_component<Rigidbody>();
  rb.set_velocity({1, 0, 0});
  steps(30);
  // Read as motion, this jump of about 99.5 m along x in one step would be nearly 6000 m/s. The
  // body must take the new place first and then advance by its old 1 m/s, hence 100 + 1/60.
  body.set_position({100, 5, 100});
  steps(1);
  EXPECT_NEAR(body.position().x, 100.0f + 1.0f / 60.0f, 1e-3f);
  EXPECT_NEAR(body.position().z, 100.0f, 1e-4f);
  EXPECT_NEAR(rb.velocity().x, 1.0f, 1e-4f);
}

TEST_F(PhysicsTest, KinematicBodyFollowsItsObjectAndPushesDynamicOnes) {
  GameObject* pusher;
  {
    auto guard = scene->building();
    pusher = &scene->create("Pusher");
    pusher->add_component<BoxCollider>().size = {1, 1, 1};
    auto& rb = pusher->add_component<Rigidbody>();
    rb.is_kinematic = true;
  }
  GameObject& ball = mover("Ball", {0, 0, 1.6f}, Shape::Sphere);
  for (int i = 0; i < 60; ++i) {
    // The velocity is never written, only derived: 0.05 m per step times 60 steps per second is 3
    // m/s.
    pusher->set_position({0, 0, float(i) * 0.05f});  // 3 m/s
    steps(1);
  }
  // The pusher ends at z = 2.95. Its half width and the ball's radius are 0.5 m each, so a ball
  // pushed ahead is at about 3.95 or further.
  EXPECT_GT(ball.position().z, 3.5f);
  EXPECT_NEAR(pusher->get_component<Rigidbody>()->velocity().z, 3.0f, 0.05f);
  ASSERT_FALSE(rec(ball).events.empty());
  // The number of hits is left open, since a ball knocked ahead can be caught up with again; only
  // the partner is fixed.
  for (const std::string& e : rec(ball).events) EXPECT_EQ(e, "hit Pusher");
}

TEST_F(PhysicsTest, ABodyWithoutCollisionResponseIsHitButPushesNothing) {
  GameObject* walker;
  {
    auto guard = scene->building();
    walker = &scene->create("Walker");
    walker->set_position({0, 0, 3});
    auto& cap = walker->add_component<CapsuleCollider>();
    cap.radius = 0.35f;
    cap.height = 1.8f;
    auto& rb = walker->add_component<Rigidbody>();
    rb.is_kinematic = true;
    rb.collision_response = false;
    walker->add_component<Recorder>();
  }
  GameObject& box = mover("Box", {0, 0, 0}, Shape::Box);
  box.get_component<Rigidbody>()->set_velocity({0, 0, 8});
  // Covers 4 m. First touch comes at z = 2.15, where the box's front meets the 0.35 m capsule
  // around z = 3, and by the end the box is past it.
  steps(30);
  EXPECT_EQ(rec(box).events, std::vector<std::string>{"hit Walker"});
  EXPECT_EQ(rec(*walker).events, std::vector<std::string>{"hit Box"});
  EXPECT_NEAR(box.get_component<Rigidbody>()->velocity().z, 8.0f, 1e-3f);  // not slowed
  EXPECT_GT(box.position().z, 3.5f);                                       // went through
}

// A pedestrian as the game makes one: kinematic, felt but not pushing.
GameObject& walker(Scene& scene, const std::string& name, glm::vec3 pos) {
  auto guard = scene.building();
  GameObject& w = scene.create(name);
  w.set_position(pos);
  auto& cap = w.add_component<CapsuleCollider>();
  cap.radius = 0.35f;
  cap.height = 1.8f;
  cap.center = {0, 0.9f, 0};
  auto& rb = w.add_component<Rigidbody>();
  rb.is_kinematic = true;
  rb.collision_response = false;
  rb.use_gravity = false;
  w.add_component<Recorder>();
  return w;
}

TEST_F(PhysicsTest, AWalkerIsFoundWhereverItGoesAndMeetsTriggersAndMoversButNotOtherWalkers) {
  PhysicsWorld& world = scene->service<PhysicsWorld>();
  // A crowd shoulder to shoulder, across several metres either side of zero.
  std::vector<GameObject*> crowd;
  // The crowd runs from x = -20 to 15.4 in four lanes between z = -8 and -6.5, away from the
  // walker's path along z = 0 and behind the start of the rays at z = -5.
  for (int i = 0; i < 60; ++i)
    crowd.push_back(&walker(*scene, "Crowd" + std::to_string(i),
                            {-20.0f + float(i) * 0.6f, 0, -8.0f + float(i % 4) * 0.5f}));
  GameObject& zone = trigger_zone("Zone", {30, 1, 0}, {2, 2, 2});
  GameObject& box = mover("Box", {40, 0.5f, 0}, Shape::Box);  // asleep before the walker comes
  GameObject& w = walker(*scene, "Walker", {20, 0, 0});
  steps(1);
  auto seen = world.raycast({20, 1, -5}, {0, 0, 1}, 10.0f);
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->object, &w);
  // Ends at x = 44. On the way come the zone at 29 to 31 and then the box, touched from x = 39.15
  // on, which fixes the order of the walker's three events.
  for (int i = 1; i <= 480; ++i) {
    w.set_position({20.0f + float(i) * 0.05f, 0, 0});  // 3 m/s, through the zone and the box
    steps(1);
  }
  EXPECT_EQ(rec(zone).events, (std::vector<std::string>{"enter Walker", "exit Walker"}));
  EXPECT_EQ(rec(box).events, std::vector<std::string>{"hit Walker"});
  EXPECT_EQ(rec(w).events, (std::vector<std::string>{"enter Zone", "exit Zone", "hit Box"}));
  EXPECT_NEAR(box.position().x, 40.0f, 1e-3f);  // passed through, not pushed
  // Neighbours in the crowd stand close together, yet no kinematic walker may report another.
  for (GameObject* c : crowd) EXPECT_TRUE(rec(*c).events.empty()) << c->name();
  // Queries find it where it is now, not where it was.
  seen = world.raycast({20, 1, -5}, {0, 0, 1}, 10.0f);
  // Something else may answer at the old place, or nothing; what counts is that the walker does
  // not.
  EXPECT_TRUE(!seen || seen->object != &w);
  seen = world.raycast({44, 1, -5}, {0, 0, 1}, 10.0f);
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->object, &w);
  std::vector<GameObject*> found;
  world.for_each_body_in_aabb({43, 0, -1}, {45, 2, 1},
                              [&](const engine::BodyInfo& b) { found.push_back(b.object); });
  // Comparing with a list of one also catches a body reported twice, or the walker still listed
  // together with something it passed.
  EXPECT_EQ(found, std::vector<GameObject*>{&w});
  found.clear();
  world.for_each_body_in_aabb({-21, 0, -9}, {-19, 2, -7},
                              [&](const engine::BodyInfo& b) { found.push_back(b.object); });
  EXPECT_FALSE(found.empty());
  // rfind with position 0 matches only at the start of the name, so this is a prefix test.
  for (GameObject* o : found) EXPECT_EQ(o->name().rfind("Crowd", 0), 0u) << o->name();
}

TEST_F(PhysicsTest, AWalkerMadeDynamicFallsOntoTheGroundAndStopsWhenMadeKinematicAgain) {
  scene->service<PhysicsWorld>().add_static_box({0, -0.5f, 0}, {20, 0.5f, 20});
  GameObject& w = walker(*scene, "Walker", {0, 2, 0});
  steps(30);
  EXPECT_FLOAT_EQ(w.position().y, 2.0f);
  auto& rb = *w.get_component<Rigidbody>();
  // The switch is made on a body already in the world, by its fields alone, and has to take effect
  // at the next step.
  rb.is_kinematic = false;
  rb.collision_response = true;
  rb.use_gravity = true;
  // Keeps the capsule upright. If it tipped over, its origin at the feet would no longer come to
  // rest near y = 0.
  rb.freeze_rotation(true, true, true);
  steps(120);
  EXPECT_NEAR(w.position().y, 0.0f, 0.06f);  // standing on the ground, not through it
  // use_gravity is still on, so being kinematic must by itself keep the walker at the height it is
  // given.
  rb.is_kinematic = true;
  w.set_position({0, 3, 0});
  steps(30);
  EXPECT_FLOAT_EQ(w.position().y, 3.0f);
}

TEST_F(PhysicsTest, RaycastFindsTheNearestThingAndSkipsTriggersAndIgnoredObjects) {
  PhysicsWorld& world = scene->service<PhysicsWorld>();
  trigger_zone("Zone", {0, 0, 3}, {2, 2, 2});
  GameObject& ball = mover("Ball", {0, 0, 6}, Shape::Sphere);
  world.add_static_box({0, 0, 12}, {3, 3, 0.5f});
  // No step has run since these objects were made, so the query itself has to see them. The ball's
  // near side is at 6 - 0.5 = 5.5 m.
  auto hit = world.raycast({0, 0, 0}, {0, 0, 1}, 50.0f);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object, &ball);
  EXPECT_NEAR(hit->distance, 5.5f, 0.01f);
  auto with_triggers = world.raycast({0, 0, 0}, {0, 0, 1}, 50.0f, PhysicsWorld::kAllLayers, true);
  ASSERT_TRUE(with_triggers);
  EXPECT_EQ(with_triggers->object->name(), "Zone");
  // With the ball ignored and triggers off, the ray goes on to the static box, whose near face is
  // at 12 - 0.5 = 11.5 m.
  auto past = world.raycast({0, 0, 0}, {0, 0, 1}, 50.0f, PhysicsWorld::kAllLayers, false, &ball);
  ASSERT_TRUE(past);
  EXPECT_EQ(past->object, nullptr);  // ownerless level geometry
  EXPECT_NEAR(past->distance, 11.5f, 0.01f);
}

TEST_F(PhysicsTest, LayersThatDoNotCollidePassThroughEachOther) {
  PhysicsWorld& world = scene->service<PhysicsWorld>();
  // Turns off one pair of layers. A keeps its default layer and is the control: it must still land
  // where B falls through.
  world.set_layer_collision(engine::kGroundLayer, 5, false);
  engine::StaticOptions ground;
  ground.layer = engine::kGroundLayer;
  world.add_static_box({0, -1, 0}, {20, 0.5f, 20}, glm::quat(1, 0, 0, 0), ground);
  GameObject& a = mover("A", {-2, 1, 0}, Shape::Box, true);
  GameObject& b = mover("B", {2, 1, 0}, Shape::Box, true);
  b.get_component<BoxCollider>()->layer = 5;
  // The ground's top is at y = -0.5, so A rests with its centre at 0. In 1.5 s of free fall B
  // drops about 11 m, far below the limit of -3.
  steps(90);
  EXPECT_NEAR(a.position().y, 0.0f, 0.06f);  // resting on the ground
  EXPECT_LT(b.position().y, -3.0f);          // fell through
}

// The same inputs give the same poses, bit for bit.
std::vector<glm::vec3> run_pile() {
  // A Runtime of its own for each run, so no state of the first pile can reach the second.
  engine::Runtime rt;
  rt.register_scene("Pile", [](Scene& s) {
    s.service<PhysicsWorld>().add_static_box({0, -0.5f, 0}, {20, 0.5f, 20});
    for (int i = 0; i < 12; ++i) {
      GameObject& o = s.create("Box" + std::to_string(i));
      o.set_position({float(i % 3) * 0.7f, 1.0f + float(i) * 1.1f, float(i % 2) * 0.4f});
      // Tilts, offsets and masses differ from box to box, so the pile tumbles through many uneven
      // contacts, where a change in solving order would show in the result.
      o.set_euler_angles({float(i) * 13.0f, float(i) * 7.0f, 0});
      o.add_component<BoxCollider>();
      o.add_component<Rigidbody>().mass = 5.0f + float(i);
    }
  });
  Scene& s = rt.load_scene_now("Pile");
  for (int i = 0; i < 240; ++i) rt.step(1.0 / 60.0);
  std::vector<glm::vec3> poses;
  // Poses are copied out in the scene's object order, as the objects go away with the Runtime on
  // return. The two runs are compared index by index, so that order has to repeat as well.
  for (auto& o : s.objects()) poses.push_back(o->position());
  return poses;
}

TEST(PhysicsDeterminism, TwoRunsEndInIdenticalPoses) {
  const auto a = run_pile();
  const auto b = run_pile();
  ASSERT_EQ(a.size(), 12u);
  // Exact equality is the point here: a tolerance would hide small differences that grow over a
  // longer run.
  EXPECT_EQ(a, b);
  // Box 0 starts at (0, 1, 0). Without this check two piles that never moved would also count as
  // identical.
  EXPECT_NE(a[0], glm::vec3(0.0f, 1.0f, 0.0f));  // they did fall
}

}  // namespace
