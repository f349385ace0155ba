// Into the city's solid edges at walking pace and out again: each bus noses
// into a building front, the quay wall, the hedge round the city and a building
// corner,
// held on the throttle against it, then gets free with throttle and steering
// alone, never reversing.
#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/game_object.hpp"
#include "engine/core/runtime.hpp"
#include "engine/physics/physics.hpp"
#include "game/content/loader.hpp"
#include "game/scenes/city.hpp"
#include "game/scenes/templates.hpp"
#include "game/scenes/tests/test_session.hpp"
#include "packages/vehicle/vehicle_controller.hpp"

namespace {

// A solid face of the city: a point on it, the way along it and the way out
// of the solid into the street (unit, on the ground).
struct Face {
  glm::vec2 point{0.0f};
  glm::vec2 along{0.0f};
  glm::vec2 out{0.0f};
};

struct Approach {
  std::string what;
  Face face;
  float angle = 0.0f;  // degrees between the bus's heading and the face
  float side = 0.0f;   // start this far along the face from its point
  // Less this much of the bus's half width, so that only its front corner
  // meets the face; the way out is then along the face.
  bool corner_only = false;
};

glm::vec2 flat(const glm::vec3& v) {
  return {v.x, v.z};
}

class KerbEscape : public ::testing::Test {
 protected:
  void SetUp() override {
    loaded_ = content::load_content_dir(scenes_test::shipped_content());
    ASSERT_TRUE(loaded_.ok());
  }
  const content::Content& content() const { return loaded_.content; }

  // The faces the city builds, from its content: a building's street front
  // and the corner where two fronts meet, the quay wall and its end by the
  // slipway, the hedge round the city.
  std::vector<Approach> approaches() const {
    const content::City& city = content().city;
    std::vector<Approach> out;
    const content::Rect2& house = city.blocks.front().buildings.back().area;
    const Face front{{house.max.x, house.center().y}, {0, 1}, {1, 0}};
    for (float a : {20.0f, 45.0f, 60.0f})
      out.push_back({"building front at " + std::to_string(int(a)), front, a, 0.0f});
    // Square on to the building's side from the road, half a metre of the
    // bus's front corner overlapping its corner.
    const Face corner{{house.max.x, house.max.y}, {1, 0}, {0, 1}};
    out.push_back({"building corner", corner, 90.0f, -0.5f, true});
    const content::Wall* quay = nullptr;
    for (const content::Wall& w : city.walls)
      if (!quay || glm::length(w.to - w.from) > glm::length(quay->to - quay->from)) quay = &w;
    if (quay) {
      const glm::vec2 along = glm::normalize(quay->to - quay->from);
      glm::vec2 out_dir{-along.y, along.x};
      if (out_dir.y < 0.0f) out_dir = -out_dir;  // the city lies north of the harbour
      const glm::vec2 mid = (quay->from + quay->to) * 0.5f + out_dir * (quay->thickness * 0.5f);
      const Face wall{mid, along, out_dir};
      for (float a : {20.0f, 45.0f, 60.0f})
        out.push_back({"quay wall at " + std::to_string(int(a)), wall, a, 0.0f});
      // The end by the slipway, met steeply a bus length from its end.
      const glm::vec2 end = quay->from + out_dir * (quay->thickness * 0.5f);
      out.push_back({"quay wall end", {end, along, out_dir}, 70.0f, 2.0f});
    }
    // The hedge round the city, on its long west run and along the north.
    const content::Rect2 edge = scenes::city_edge(city);
    const Face west{{edge.min.x, edge.center().y}, {0, 1}, {1, 0}};
    out.push_back({"west hedge at 45", west, 45.0f, 0.0f});
    const Face north{{edge.center().x + 20.0f, edge.max.y}, {1, 0}, {0, -1}};
    for (float a : {30.0f, 60.0f})
      out.push_back({"north hedge at " + std::to_string(int(a)), north, a, 0.0f});
    return out;
  }

  content::LoadResult loaded_;
};

TEST_F(KerbEscape, EveryBusGetsFreeOfEveryKindOfEdgeWithoutReversing) {
  const std::vector<Approach> cases = approaches();
  ASSERT_GE(cases.size(), 9u);
  for (const content::Bus& spec : content().buses) {
    for (const Approach& a : cases) {
      SCOPED_TRACE(spec.name + ": " + a.what);
      engine::Runtime rt;
      rt.register_scene("City", [&](engine::Scene& s) { scenes::build_city(s, content()); });
      engine::Scene& s = rt.load_scene_now("City");
      // Heading into the face at the angle, the nose a little short of it.
      const float rad = glm::radians(a.angle);
      const glm::vec2 heading = a.face.along * std::cos(rad) - a.face.out * std::sin(rad);
      const glm::vec2 right{heading.y, -heading.x};
      const glm::vec2 away = a.corner_only ? a.face.along : a.face.out;
      const float steer_away = glm::dot(right, away) >= 0.0f ? 1.0f : -1.0f;
      const float side = a.corner_only ? spec.size.x * 0.5f + a.side : a.side;
      const glm::vec2 start =
          a.face.point + a.face.along * side - heading * (spec.size.z * 0.5f + 2.5f);
      engine::GameObject* bus = nullptr;
      {
        auto guard = s.building();
        bus = &scenes::build_bus(s, spec);
        bus->set_position({start.x, 0.0f, start.y});
        bus->set_rotation(glm::angleAxis(std::atan2(heading.x, heading.y), glm::vec3(0, 1, 0)));
      }
      auto* car = bus->get_component<vehicle::VehicleController>();
      ASSERT_NE(car, nullptr);
      // How far the body's nearest corner stands out of the face.
      auto gap = [&] {
        const glm::vec2 p = flat(bus->position()), f = flat(bus->forward()), r = flat(bus->right());
        float g = 1e9f;
        for (float sf : {-0.5f, 0.5f})
          for (float sr : {-0.5f, 0.5f}) {
            const glm::vec2 c = p + f * (sf * spec.size.z) + r * (sr * spec.size.x);
            // Beside the corner the face is not there.
            if (a.corner_only && glm::dot(c - a.face.point, a.face.along) > 0.0f) continue;
            g = std::min(g, glm::dot(c - a.face.point, a.face.out));
          }
        return g;
      };
      auto drive = [&](const vehicle::Controls& c) {
        car->set_controls(c);
        rt.step(1.0 / 60.0);
      };
      for (int i = 0; i < 60; ++i) drive({});
      // Walking pace into it, then held against it on the throttle.
      float closest = 1e9f;
      for (int i = 0; i < 6 * 60; ++i) {
        drive({0.0f, 0.4f, 0.0f, false});
        closest = std::min(closest, gap());
      }
      ASSERT_LT(closest, 0.15f) << "never reached the face";
      EXPECT_LT(car->speed(), 6.0f);

      // Out: full throttle, the wheel turned away.
      const glm::vec3 from = bus->position();
      float slowest = 0.0f;
      bool free = false;
      for (int i = 0; i < 10 * 60 && !free; ++i) {
        drive({steer_away, 1.0f, 0.0f, false});
        slowest = std::min(slowest, car->forward_speed());
        free = glm::length(bus->position() - from) > 8.0f && gap() > 0.3f &&
               car->forward_speed() > 1.0f;
      }
      EXPECT_TRUE(free) << "still at the face " << gap() << " m after 10 s, moved "
                        << glm::length(bus->position() - from) << " m";
      EXPECT_GT(slowest, -0.3f);  // forward only
      EXPECT_GT(bus->up().y, 0.95f);
    }
  }
}

}  // namespace

namespace {

// Street furniture stops the bus: driven at a lamp post, a bench, a bin and a
// tree, it comes to rest with its nose at the thing instead of through it.
TEST_F(KerbEscape, StreetFurnitureStopsTheBus) {
  const content::Bus& spec = content().buses.front();
  engine::Runtime rt;
  rt.register_scene("City", [&](engine::Scene& s) { scenes::build_city(s, content()); });
  engine::Scene& s = rt.load_scene_now("City");
  struct Target {
    std::string name;
    float reach;  // from the thing's centre to its face toward the bus
  };
  struct Way {
    Way(std::string name, float reach, glm::vec2 in) : target{std::move(name), reach}, along(in) {}
    Target target;
    glm::vec2 along;  // the way in
  };
  std::vector<Way> ways;
  // A lamp post along its sidewalk (the lamp faces the road).
  engine::GameObject* lamp = s.find("StreetLamp1");
  ASSERT_NE(lamp, nullptr);
  ways.emplace_back("StreetLamp1", 0.1f, flat(lamp->right()));
  // A bench and a bin from the side away from their lamp, along the sidewalk.
  bool bench = false, bin = false;
  for (int i = 1; i < 80 && !(bench && bin); ++i) {
    const std::string n = "StreetLamp" + std::to_string(i);
    const engine::GameObject* post = s.find(n);
    for (const auto& [suffix, reach, found] :
         {std::tuple{"Bench", 0.27f, &bench}, std::tuple{"Bin", 0.25f, &bin}}) {
      const engine::GameObject* thing = s.find(n + suffix);
      if (!thing || !post || *found) continue;
      *found = true;
      ways.emplace_back(n + suffix, reach,
                        glm::normalize(flat(post->position()) - flat(thing->position())));
    }
  }
  // A tree well inside the hedge, from the diagonal, clear of its neighbours.
  const content::Rect2 edge = scenes::city_edge(content().city);
  for (int i = 1; i < 400; ++i) {
    const engine::GameObject* tree = s.find("Tree" + std::to_string(i));
    if (!tree) continue;
    const glm::vec2 p = flat(tree->position());
    if (p.x < edge.min.x + 25.0f || p.y < edge.min.y + 25.0f || p.x > edge.max.x - 5.0f) continue;
    ways.emplace_back(tree->name(), 0.2f, glm::normalize(glm::vec2(1, 1)));
    break;
  }
  ASSERT_EQ(ways.size(), 4u);
  for (const Way& w : ways) {
    const Target& t = w.target;
    SCOPED_TRACE(t.name);
    engine::GameObject* thing = s.find(t.name);
    ASSERT_NE(thing, nullptr);
    const glm::vec2 at = flat(thing->position());
    const glm::vec2 along = w.along;
    const float half_length = spec.size.z * 0.5f;
    const glm::vec2 start = at - along * (half_length + t.reach + 4.0f);
    engine::GameObject* bus = nullptr;
    {
      auto guard = s.building();
      bus = &scenes::build_bus(s, spec);
      bus->set_position({start.x, 0.0f, start.y});
      bus->set_rotation(glm::angleAxis(std::atan2(along.x, along.y), glm::vec3(0, 1, 0)));
    }
    auto* car = bus->get_component<vehicle::VehicleController>();
    ASSERT_NE(car, nullptr);
    for (int i = 0; i < 60; ++i) {
      car->set_controls({});
      rt.step(1.0 / 60.0);
    }
    for (int i = 0; i < 6 * 60; ++i) {
      car->set_controls({0.0f, 0.5f, 0.0f, false});
      rt.step(1.0 / 60.0);
    }
    // Where the nose stands from the thing's face, along the way in.
    const float nose = glm::dot(flat(bus->position()) - at, along) + half_length + t.reach;
    EXPECT_LT(nose, 0.4f) << "the bus went through";
    EXPECT_GT(nose, -1.5f) << "stopped short of it by something else";
    s.destroy(*bus);
    rt.step(1.0 / 60.0);
  }
}

}  // namespace
