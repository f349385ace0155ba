// How each of the game's buses drives from the keyboard: all-or-nothing keys
// held from rest, at walking pace and at town speed. The ranges are what a
// city bus should feel like; a change to the physics or to the buses' stats
// that leaves them shows up here bus by bus.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/core/game_object.hpp"
#include "engine/core/runtime.hpp"
#include "engine/physics/physics.hpp"
#include "packages/vehicle/vehicle_controller.hpp"

namespace {

using engine::GameObject;
using engine::Rigidbody;
using engine::Scene;
using vehicle::Controls;
using vehicle::VehicleController;

constexpr float kFifty = 50.0f / 3.6f;  // 50 km/h in m/s
constexpr float kRad = 180.0f / 3.14159265f;

struct BusRow {
  std::string name;
  glm::vec3 size{0.0f};
  vehicle::VehicleStats stats;
};

// The buses as the game builds them: the body box over the clearance and the
// driving stats from the content file.
std::vector<BusRow> game_buses() {
  const char* src = std::getenv("KERBSIDE_SOURCE_DIR");
  std::ifstream in(std::filesystem::path(src ? src : ".") / "content" / "buses.json");
  std::vector<BusRow> rows;
  if (!in) return rows;
  const nlohmann::json doc = nlohmann::json::parse(in);
  for (const auto& b : doc.at("buses")) {
    BusRow r;
    r.name = b.at("name").get<std::string>();
    const auto& sz = b.at("size");
    r.size = {sz[0].get<float>(), sz[1].get<float>(), sz[2].get<float>()};
    const auto& d = b.at("driving");
    vehicle::VehicleStats& s = r.stats;
    s.mass = d.at("mass").get<float>();
    s.engine_force = d.at("engine_force").get<float>();
    s.brake_force = d.at("brake_force").get<float>();
    s.max_speed = d.at("top_speed").get<float>();
    s.max_steer_deg = d.at("max_steer").get<float>();
    s.wheel_base = d.at("wheelbase").get<float>();
    s.track = d.at("track").get<float>();
    s.wheel_radius = d.at("wheel_radius").get<float>();
    s.suspension_stiffness = d.at("suspension_stiffness").get<float>();
    s.tyre_grip = d.at("friction_slip").get<float>();
    rows.push_back(r);
  }
  return rows;
}

class Drive {
 public:
  explicit Drive(const BusRow& row) {
    rt_.register_scene("Road", [](Scene& s) {
      engine::StaticOptions road;
      road.layer = engine::kGroundLayer;
      s.service<engine::PhysicsWorld>().add_static_box({0, -0.5f, 0}, {3000, 0.5f, 3000},
                                                       glm::quat(1, 0, 0, 0), road);
    });
    Scene& s = rt_.load_scene_now("Road");
    auto guard = s.building();
    bus_ = &s.create(row.name);
    constexpr float clearance = 0.45f;
    auto& body = bus_->add_component<engine::BoxCollider>();
    body.size = {row.size.x, row.size.y - clearance, row.size.z};
    body.center = {0, clearance + (row.size.y - clearance) * 0.5f, 0};
    auto& rb = bus_->add_component<Rigidbody>();
    rb.mass = row.stats.mass;
    rb.angular_drag = 0.3f;
    car_ = &bus_->add_component<VehicleController>();
    car_->stats = row.stats;
  }
  void settle() { hold({}, 1.0); }
  // Holds the keys for `seconds`, or until `done` says so; returns the time taken.
  template <typename Done>
  double hold(const Controls& c, double seconds, Done done) {
    double t = 0.0;
    while (t < seconds && !done()) {
      car_->set_controls(c);
      rt_.step(1.0 / 60.0);
      t += 1.0 / 60.0;
    }
    return t;
  }
  double hold(const Controls& c, double seconds) {
    return hold(c, seconds, [] { return false; });
  }
  double reach(float speed) {
    return hold({0, 1, 0, false}, 40.0, [&] { return car_->forward_speed() >= speed; });
  }
  float yaw() const {
    const glm::vec3 f = bus_->forward();
    return std::atan2(f.x, f.z);
  }
  GameObject& bus() { return *bus_; }
  VehicleController& car() { return *car_; }

 private:
  engine::Runtime rt_;
  GameObject* bus_ = nullptr;
  VehicleController* car_ = nullptr;
};

float wrapped(float a) {
  while (a > 3.14159265f) a -= 6.2831853f;
  while (a < -3.14159265f) a += 6.2831853f;
  return a;
}

class BusFeel : public ::testing::Test {
 protected:
  void SetUp() override {
    buses = game_buses();
    ASSERT_FALSE(buses.empty()) << "content/buses.json not found or empty";
  }
  std::vector<BusRow> buses;
};

TEST_F(BusFeel, PullsAwayGentlyAndTopsOutAtTownSpeed) {
  for (const BusRow& row : buses) {
    SCOPED_TRACE(row.name);
    Drive d(row);
    d.settle();
    const double to_fifty = d.reach(kFifty);
    // Brisk enough to keep up with town traffic, far from a car's launch.
    EXPECT_GE(to_fifty, 4.0);
    EXPECT_LE(to_fifty, 10.0);
    d.hold({0, 1, 0, false}, 40.0);
    const float top_kmh = d.car().forward_speed() * 3.6f;
    EXPECT_GE(top_kmh, 55.0f);
    EXPECT_LE(top_kmh, 72.0f);
  }
}

TEST_F(BusFeel, BrakesFromFiftyStraightAndShort) {
  for (const BusRow& row : buses) {
    SCOPED_TRACE(row.name);
    Drive d(row);
    d.settle();
    d.reach(kFifty);
    const glm::vec3 from = d.bus().position();
    const float yaw0 = d.yaw();
    const double t = d.hold({0, 0, 1, false}, 15.0, [&] { return d.car().forward_speed() < 0.3f; });
    const float distance = glm::length(d.bus().position() - from);
    EXPECT_LT(t, 4.0);
    EXPECT_GT(distance, 8.0f);  // firm, not a wall
    EXPECT_LT(distance, 22.0f);
    EXPECT_LT(std::abs(wrapped(d.yaw() - yaw0)) * kRad, 1.0f);  // no lock-up slew
    EXPECT_GT(d.bus().up().y, 0.99f);
  }
}

// Off the throttle at town speed a bus in gear slows by itself, about
// 0.5 m/s^2 (rolling resistance and the engine dragging), and rolls to a
// standstill without creeping back: a light touch, nothing like the brake.
TEST_F(BusFeel, CoastsDownFromFiftyInGear) {
  for (const BusRow& row : buses) {
    SCOPED_TRACE(row.name);
    Drive d(row);
    d.settle();
    d.reach(kFifty);
    const float v0 = d.car().forward_speed();
    const float yaw0 = d.yaw();
    d.hold({}, 1.0);
    const float first_second = v0 - d.car().forward_speed();
    EXPECT_GT(first_second, 0.45f);  // m/s lost in the first second
    EXPECT_LT(first_second, 0.9f);
    d.hold({}, 9.0);
    const float after_ten = d.car().forward_speed() * 3.6f;
    EXPECT_GT(after_ten, 27.0f);
    EXPECT_LT(after_ten, 33.0f);
    EXPECT_LT(std::abs(wrapped(d.yaw() - yaw0)) * kRad, 1.0f);
    float slowest = 1e9f;
    const double stopped = d.hold({}, 60.0, [&] {
      slowest = std::min(slowest, d.car().forward_speed());
      return d.car().forward_speed() < 0.05f;
    });
    EXPECT_LT(stopped, 40.0);
    d.hold({}, 3.0, [&] {
      slowest = std::min(slowest, d.car().forward_speed());
      return false;
    });
    EXPECT_GT(slowest, -0.05f);
  }
}

// Full lock held at a steady speed: the circle it draws, whether it stays on
// its wheels and on its line, and how fast the wheel centres once let go.
TEST_F(BusFeel, FullLockTurnsAJunctionAndLettingGoCentres) {
  struct Case {
    float speed;
    float min_radius, max_radius;
  };
  // 15-20 km/h round a town corner; at 12 m/s a wide, safe arc.
  const Case cases[] = {{5.0f, 9.0f, 16.0f}, {12.0f, 15.0f, 30.0f}};
  for (const BusRow& row : buses) {
    for (const Case& c : cases) {
      SCOPED_TRACE(row.name + " at " + std::to_string(c.speed) + " m/s");
      Drive d(row);
      d.settle();
      d.reach(c.speed);
      float turned = 0.0f, prev = d.yaw(), lowest_up = 1.0f, worst_slip = 0.0f;
      double timed = 0.0, speed_sum = 0.0;
      for (int i = 0; i < 8 * 60; ++i) {
        const float err = c.speed - d.car().forward_speed();
        d.hold({1, std::clamp(err * 0.8f, 0.0f, 1.0f), std::clamp(-err * 0.5f, 0.0f, 1.0f), false},
               1.0 / 60.0);
        const float now = d.yaw();
        lowest_up = std::min(lowest_up, d.bus().up().y);
        const glm::vec3 f = d.bus().forward();
        const glm::vec3 v = d.bus().get_component<Rigidbody>()->velocity();
        if (glm::length(v) > 1.0f)
          worst_slip = std::max(
              worst_slip, std::acos(std::clamp(glm::dot(glm::normalize(glm::vec3(v.x, 0, v.z)),
                                                        glm::normalize(glm::vec3(f.x, 0, f.z))),
                                               -1.0f, 1.0f)) *
                              kRad);
        if (i >= 3 * 60) {  // past the wind-in
          turned += wrapped(now - prev);
          timed += 1.0 / 60.0;
          speed_sum += d.car().speed() / 60.0;
        }
        prev = now;
      }
      ASSERT_GT(std::abs(turned), 0.1f);
      const float radius = float(speed_sum / timed) / (std::abs(turned) / float(timed));
      EXPECT_GE(radius, c.min_radius);
      EXPECT_LE(radius, c.max_radius);
      EXPECT_GT(turned, 0.0f);       // right lock turns right
      EXPECT_GT(lowest_up, 0.98f);   // no rollover, hardly a lean
      EXPECT_LT(worst_slip, 20.0f);  // gripping, not spinning out
      const double centred =
          d.hold({0, 0.3f, 0, false}, 3.0, [&] { return std::abs(d.car().steer_angle()) < 0.5f; });
      EXPECT_LT(centred, 0.6);  // eases back, but promptly
    }
  }
}

// A keyboard tap at town speed nudges the bus instead of jerking it round.
TEST_F(BusFeel, ASteeringTapIsANudge) {
  for (const BusRow& row : buses) {
    SCOPED_TRACE(row.name);
    Drive d(row);
    d.settle();
    d.reach(10.0f);
    const float yaw0 = d.yaw();
    d.hold({1, 0.5f, 0, false}, 0.1);
    d.hold({0, 0.5f, 0, false}, 1.5);
    const float change = wrapped(d.yaw() - yaw0) * kRad;
    EXPECT_GT(change, 0.1f);
    EXPECT_LT(change, 3.0f);
  }
}

// In a downpour the same full stop from 50 km/h runs longer, but within
// reason, and still straight; a light touch on the brakes is unchanged.
TEST_F(BusFeel, AWetRoadStopsLonger) {
  const float wet = vehicle::road_grip_in_rain(1.0f);
  EXPECT_FLOAT_EQ(vehicle::road_grip_in_rain(0.0f), 1.0f);
  EXPECT_GT(wet, 0.5f);
  EXPECT_LT(wet, 0.9f);
  for (const BusRow& row : buses) {
    SCOPED_TRACE(row.name);
    auto stop = [&](float grip, float pedal) {
      Drive d(row);
      d.car().road_grip = grip;
      d.settle();
      d.reach(kFifty);
      const glm::vec3 from = d.bus().position();
      const float yaw0 = d.yaw();
      d.hold({0, 0, pedal, false}, 30.0, [&] { return d.car().forward_speed() < 0.3f; });
      EXPECT_LT(std::abs(wrapped(d.yaw() - yaw0)) * kRad, 1.0f);
      return glm::length(d.bus().position() - from);
    };
    const float dry = stop(1.0f, 1.0f), soaked = stop(wet, 1.0f);
    EXPECT_GT(soaked, dry * 1.2f);
    EXPECT_LT(soaked, dry * 1.8f);
    EXPECT_NEAR(stop(wet, 0.3f), stop(1.0f, 0.3f), 0.5f);
  }
}

}  // namespace
