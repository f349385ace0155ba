// The engine's raycast vehicle on a small fixture: a 1 t box on four wheels
// over a ground box, and the sphere and ray casts that see past things.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/game_object.hpp"
#include "engine/core/runtime.hpp"
#include "engine/physics/physics.hpp"
#include "engine/physics/raycast_vehicle.hpp"
#include "engine/physics/shape_cast.hpp"

namespace {

using engine::GameObject;
using engine::PhysicsWorld;
using engine::RaycastVehicle;
using engine::Rigidbody;
using engine::Scene;

class Cart : public ::testing::Test {
 protected:
  Cart() {
    runtime.register_scene("Test", [](Scene&) {});
    scene = &runtime.load_scene_now("Test");
    world = &scene->service<PhysicsWorld>();
    auto guard = scene->building();
    road = &scene->create("Road");
    engine::StaticOptions o;
    o.owner = road;
    world->add_static_box({0, -0.5f, 0}, {500, 0.5f, 500}, glm::quat(1, 0, 0, 0), o);
    cart = &scene->create("Cart");
    cart->set_position({0, 0.1f, 0});
    auto& box = cart->add_component<engine::BoxCollider>();
    box.size = {1.6f, 1.0f, 3.0f};
    box.center = {0, 1.0f, 0};
    body = &cart->add_component<Rigidbody>();
    body->mass = 1000.0f;
    body->center_of_mass = {0, 0.6f, 0};
  }
  bool attach() {
    engine::SuspensionSetup s;
    s.max_force = 1000.0f * 9.81f * 2.0f;
    std::vector<engine::WheelSetup> wheels;
    for (int i = 0; i < 4; ++i) {
      engine::WheelSetup w;
      w.hub = {i % 2 ? 0.7f : -0.7f, 0.7f, i < 2 ? 1.0f : -1.0f};
      w.front = i < 2;
      wheels.push_back(w);
    }
    return vehicle.attach(*body, s, wheels);
  }
  void steps(int n) {
    for (int i = 0; i < n; ++i) runtime.step(1.0 / 60.0);
  }
  float yaw() const { return std::atan2(cart->forward().x, cart->forward().z); }

  engine::Runtime runtime;
  Scene* scene = nullptr;
  PhysicsWorld* world = nullptr;
  GameObject* road = nullptr;
  GameObject* cart = nullptr;
  Rigidbody* body = nullptr;
  RaycastVehicle vehicle;
};

TEST_F(Cart, StandsOnItsWheelsAndReportsWhatTheyTouch) {
  ASSERT_TRUE(attach());
  EXPECT_TRUE(vehicle.attached_to(*body));
  steps(90);
  ASSERT_EQ(vehicle.wheel_count(), 4);
  EXPECT_TRUE(vehicle.any_wheel_in_contact());
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const engine::WheelState w = vehicle.wheel(i);
    EXPECT_TRUE(w.in_contact);
    EXPECT_EQ(w.front, i < 2);
    EXPECT_EQ(w.ground, road);
    EXPECT_NEAR(w.contact_point.y, 0.0f, 0.02f);
    EXPECT_GT(w.contact_normal.y, 0.99f);
    // Loaded, between the bump stop and the unloaded length.
    EXPECT_GT(w.suspension_length, 0.05f);
    EXPECT_LT(w.suspension_length, 0.35f);
  }
  // Reading the wheels (the renderer does, every frame) leaves their contacts be.
  EXPECT_TRUE(vehicle.any_wheel_in_contact());
  EXPECT_TRUE(vehicle.wheel(0).in_contact);
  // The body rides on the springs, clear of the road.
  EXPECT_GT(cart->position().y, 0.05f);
  EXPECT_LT(body->speed(), 0.05f);
}

TEST_F(Cart, DrivesBrakesAndSteers) {
  ASSERT_TRUE(attach());
  steps(60);
  for (int i = 2; i < 4; ++i) vehicle.set_engine_force(i, 2000.0f);
  steps(120);
  const float fwd = glm::dot(body->velocity(), cart->forward());
  EXPECT_GT(fwd, 4.0f);  // 4000 N on 1 t for 2 s, less rolling losses
  EXPECT_LT(fwd, 8.1f);

  // Right lock turns right (yaw grows towards +x).
  const float yaw0 = yaw();
  vehicle.set_steering(0, 0.4f);
  vehicle.set_steering(1, 0.4f);
  EXPECT_FLOAT_EQ(vehicle.steering(0), 0.4f);
  steps(30);
  EXPECT_GT(yaw() - yaw0, 0.1f);

  // The brakes stop it and hold it.
  for (int i = 0; i < 4; ++i) {
    vehicle.set_engine_force(i, 0.0f);
    vehicle.set_brake(i, 4000.0f);
    vehicle.set_steering(i, 0.0f);
  }
  steps(180);
  EXPECT_LT(body->speed(), 0.1f);
}

TEST_F(Cart, WheelRaysSeeThroughTriggersAndWalkers) {
  // A trigger slab and a kinematic walker right under the wheels.
  {
    auto guard = scene->building();
    auto& zone = scene->create("Zone");
    auto& z = zone.add_component<engine::BoxCollider>();
    z.is_trigger = true;
    z.size = {4, 0.3f, 6};
    z.center = {0, 0.15f, 0};
    auto& walker = scene->create("Walker");
    walker.set_position({0.7f, 0, 1.0f});
    auto& rb = walker.add_component<Rigidbody>();
    rb.is_kinematic = true;
    auto& cap = walker.add_component<engine::CapsuleCollider>();
    cap.radius = 0.3f;
    cap.height = 0.5f;
    cap.center = {0, 0.25f, 0};
  }
  ASSERT_TRUE(attach());
  steps(60);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(vehicle.wheel(i).ground, road) << i;
}

TEST_F(Cart, DetachedItDropsOntoItsBody) {
  ASSERT_TRUE(attach());
  steps(60);
  vehicle.detach();
  EXPECT_FALSE(vehicle.attached());
  EXPECT_FALSE(vehicle.attached_to(*body));
  EXPECT_EQ(vehicle.wheel_count(), 0);
  steps(60);
  // The box's bottom (0.5 above the origin) now rests on the road.
  EXPECT_NEAR(cart->position().y, -0.5f, 0.06f);
}

// A pole beside the line: a ray misses it, a sphere of the camera's size
// meets it; the caller's filter and `ignore` keep things out.
TEST_F(Cart, SphereCastMeetsWhatARayPassesBeside) {
  GameObject* pole = nullptr;
  {
    auto guard = scene->building();
    pole = &scene->create("Pole");
    pole->set_position({0.4f, 0, 10});
    auto& c = pole->add_component<engine::CapsuleCollider>();
    c.radius = 0.1f;
    c.height = 4.0f;
    c.center = {0, 2.0f, 0};
  }
  const glm::vec3 from{0, 2, 0}, to{0, 2, 20};
  EXPECT_FALSE(engine::cast_ray(*world, from, to));
  const auto hit = engine::cast_sphere(*world, from, to, 0.4f);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object, pole);
  // The centre stops where the sphere touches the pole: 0.5 m apart, 0.4 aside.
  EXPECT_NEAR(hit->distance, 10.0f - std::sqrt(0.5f * 0.5f - 0.4f * 0.4f), 0.05f);
  EXPECT_LT(hit->normal.z, -0.3f);

  engine::CastFilter only_big;
  only_big.accept = [](const engine::CastCandidate& c) {
    return c.aabb_max.x - c.aabb_min.x > 1.0f;
  };
  EXPECT_FALSE(engine::cast_sphere(*world, from, to, 0.4f, only_big));
  engine::CastFilter not_the_pole;
  not_the_pole.ignore = pole;
  EXPECT_FALSE(engine::cast_sphere(*world, from, to, 0.4f, not_the_pole));

  // The cart's body is dynamic: the filter sees it as such.
  ASSERT_TRUE(attach());
  steps(30);
  engine::CastFilter dynamic_only;
  dynamic_only.accept = [](const engine::CastCandidate& c) {
    return c.kind == engine::BodyKind::Dynamic && c.solid;
  };
  const auto car = engine::cast_sphere(*world, {0, 1, -10}, {0, 1, 10}, 0.3f, dynamic_only);
  ASSERT_TRUE(car);
  EXPECT_EQ(car->object, cart);
  EXPECT_EQ(car->rigidbody, body);
  EXPECT_NEAR(car->distance, 10.0f - 1.5f - 0.3f, 0.1f);
}

}  // namespace
