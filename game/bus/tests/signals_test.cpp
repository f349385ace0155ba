// The bus's signals: the lamps flash with the indicators and hazard lights,
// the stalk cancels itself after a turn, and walkers on the road ahead of a
// sounding horn step back to the pavement.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/anim/animator.hpp"
#include "engine/audio/audio.hpp"
#include "engine/core/render_model.hpp"
#include "engine/core/runtime.hpp"
#include "engine/physics/physics.hpp"
#include "game/bus/bus_signals.hpp"
#include "game/bus/passanger.hpp"
#include "game/bus/signal_lamps.hpp"
#include "game/bus/walker_step_back.hpp"
#include "packages/traffic/road_graph.hpp"

namespace {

constexpr double kFrame = 1.0 / 60.0;
using Indicator = BusSignals::Indicator;

// A bus at the origin facing +z, with a lamp each side, on a street that
// runs along z: two lanes 4 m wide either side of x = 0, pavements beyond.
class SignalsWorld {
 public:
  SignalsWorld() {
    rt.log().set_echo(false);
    rt.register_scene("Street", [this](engine::Scene& s) {
      auto& bus = s.create("Bus");
      signals = &bus.add_component<BusSignals>();
      signals->left_key = "left";
      signals->right_key = "right";
      signals->hazard_key = "hazard";
      signals->horn_key = "horn";
      signals->front = 6.0f;
      auto& horn = s.create("Horn", &bus);
      horn_audio = &horn.add_component<engine::AudioSource>();
      horn_audio->clip = {"horn", 0.5};
      signals->horn_audio = horn_audio;
      lamps = &bus.add_component<SignalLamps>();
      lamps->signals = signals;
      for (const char* side : {"LampLeft", "LampRight"}) {
        auto& lamp = s.create(side, &bus);
        auto& r = lamp.add_component<engine::MeshRenderer>();
        (std::string(side) == "LampLeft" ? lamps->left : lamps->right).push_back(&r);
        (std::string(side) == "LampLeft" ? left_lamp : right_lamp) = &r;
      }
      this->bus = &bus;
    });
    rt.load_scene_now("Street");
    roads = std::make_shared<traffic::RoadGraph>();
    roads->add_lane(roads->add_node({2, 0, -100}), roads->add_node({2, 0, 100}), 12.0f, 4.0f);
    roads->add_lane(roads->add_node({-2, 0, 100}), roads->add_node({-2, 0, -100}), 12.0f, 4.0f);
    Frames(1);
  }

  // A walker at `at` on its way to `goal`, at a walker's pace.
  WalkerStepBack& Walker(const std::string& name, glm::vec3 at, glm::vec3 goal) {
    engine::Scene& s = *rt.scene();
    engine::GameObject* w = nullptr;
    engine::GameObject* target = nullptr;
    {
      auto guard = s.building();
      w = &s.create(name);
      w->set_position(at);
      w->add_component<engine::Animator>();
      auto& body = w->add_component<engine::Rigidbody>();
      body.is_kinematic = true;
      body.use_gravity = false;
      auto& capsule = w->add_component<engine::CapsuleCollider>();
      capsule.radius = 0.35f;
      capsule.height = 1.8f;
      capsule.center = {0, 0.9f, 0};
      w->add_component<Passanger>();
      w->add_component<WalkerStepBack>().roads = roads;
      target = &s.create(name + "Goal");
      target->set_position(goal);
    }
    Frames(1);  // started, then sent on its way (as WalkerStart does)
    w->get_component<Passanger>()->RunAnimaiton(target->ref(), true);
    return *w->get_component<WalkerStepBack>();
  }

  void Frames(int n, const std::vector<std::string>& keys = {}) {
    for (int i = 0; i < n; ++i) {
      for (const auto& k : keys) rt.input().press_key(k);
      rt.step(kFrame);
    }
  }
  void Press(const std::string& key) { Frames(1, {key}); }
  void Steer(float steer) {
    engine::DriveAxes a;
    a.steer = steer;
    rt.input().set_drive(a);
  }

  engine::Runtime rt;
  engine::GameObject* bus = nullptr;
  BusSignals* signals = nullptr;
  SignalLamps* lamps = nullptr;
  engine::MeshRenderer *left_lamp = nullptr, *right_lamp = nullptr;
  engine::AudioSource* horn_audio = nullptr;
  std::shared_ptr<traffic::RoadGraph> roads;
};

TEST(SignalLamps, FlashTheIndicatedSideOnAndOffAndBothForTheHazardLights) {
  struct Case {
    const char* what;
    std::vector<std::string> presses;
    bool left, right;
  } cases[] = {
      {"left indicator", {"left"}, true, false},
      {"right indicator", {"right"}, false, true},
      {"hazard lights", {"hazard"}, true, true},
      {"left, then left again: off", {"left", "left"}, false, false},
      {"left, then right: the stalk goes over", {"left", "right"}, false, true},
      {"hazard lights over an indicator", {"left", "hazard"}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SignalsWorld w;
    for (const auto& k : c.presses) w.Press(k);
    // Three seconds of flashing: each lamp lit about half the time, in
    // flashes of a cycle each, glowing while lit.
    int lit[2] = {0, 0}, flashes[2] = {0, 0};
    bool was[2] = {false, false};
    const int frames = 180;
    for (int i = 0; i < frames; ++i) {
      w.Frames(1);
      const engine::MeshRenderer* lamp[2] = {w.left_lamp, w.right_lamp};
      for (int s = 0; s < 2; ++s) {
        const bool on = lamp[s]->material.emissive > 0.5f;
        EXPECT_EQ(on, s == 0 ? w.signals->left_lit() : w.signals->right_lit());
        if (on) {
          EXPECT_GT(lamp[s]->material.night_emissive, 0.5f);  // lit by night too
        }
        lit[s] += on;
        flashes[s] += on && !was[s];
        was[s] = on;
      }
    }
    const bool want[2] = {c.left, c.right};
    const int cycles = static_cast<int>(frames * kFrame / w.signals->blink_seconds);
    for (int s = 0; s < 2; ++s) {
      if (want[s]) {
        EXPECT_NEAR(lit[s], frames / 2, 10);
        EXPECT_GE(flashes[s], cycles);
        EXPECT_LE(flashes[s], cycles + 1);
      } else {
        EXPECT_EQ(lit[s], 0);
      }
    }
  }
}

TEST(SignalLamps, FlashInGameTimeAndStandStillWhileItIsStopped) {
  SignalsWorld w;
  w.Press("left");
  EXPECT_TRUE(w.lamps->shows_left());  // the first flash at once
  w.Frames(10);
  const float clock = w.signals->blink_clock;
  w.rt.set_time_scale(0.0);  // paused
  w.Frames(120);
  EXPECT_FLOAT_EQ(w.signals->blink_clock, clock);
  EXPECT_TRUE(w.lamps->shows_left());
  w.rt.set_time_scale(1.0);
  w.Frames(30);
  EXPECT_FALSE(w.lamps->shows_left());
}

TEST(BusSignals, TheStalkCancelsOnceTheBusHasTurnedAndTheWheelComesBack) {
  struct Case {
    const char* what;
    const char* key;
    float steer;     // held while turning
    float turn_deg;  // the bus's heading change meanwhile (+ right)
    bool cancelled;
  } cases[] = {
      {"a left turn", "left", -0.8f, -60.0f, true},
      {"pulling out left of a stop", "left", -0.3f, -15.0f, true},
      {"a right turn", "right", 0.9f, 70.0f, true},
      {"a nudge of the wheel, no turn", "left", -0.25f, -3.0f, false},
      {"turning the other way", "left", 0.8f, 40.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SignalsWorld w;
    w.Press(c.key);
    for (int i = 1; i <= 60; ++i) {
      w.Steer(c.steer);
      w.bus->set_rotation(glm::angleAxis(glm::radians(c.turn_deg * i / 60.0f), glm::vec3(0, 1, 0)));
      w.Frames(1);
      EXPECT_NE(w.signals->indicator, Indicator::None) << "cancelled with the wheel still over";
    }
    w.Steer(0.0f);
    w.Frames(5);
    EXPECT_EQ(w.signals->indicator == Indicator::None, c.cancelled);
  }
}

TEST(BusSignals, TheHornSoundsWhileHeld) {
  SignalsWorld w;
  w.Frames(30, {"horn"});
  EXPECT_TRUE(w.signals->horn);
  EXPECT_TRUE(w.horn_audio->is_playing());
  EXPECT_TRUE(w.horn_audio->loop);
  EXPECT_EQ(w.horn_audio->play_count(), 1);  // one blast, not one per frame
  w.Frames(2);
  EXPECT_FALSE(w.signals->horn);
  EXPECT_FALSE(w.horn_audio->is_playing());
}

TEST(WalkerStepBack, WalkersOnTheRoadAheadOfTheHornStepBackToThePavementThenGoOn) {
  SignalsWorld w;
  // Crossing from the pavement at x = 8 to the one at x = -8.
  WalkerStepBack& crossing = w.Walker("Crossing", {1, 0, 15}, {-8, 0, 15});
  WalkerStepBack& behind = w.Walker("Behind", {1, 0, -15}, {-8, 0, -15});
  WalkerStepBack& far = w.Walker("FarAhead", {1, 0, 60}, {-8, 0, 60});
  WalkerStepBack& kerbside = w.Walker("OnThePavement", {6.5f, 0, 12}, {6.5f, 0, 40});
  w.Frames(2);
  ASSERT_TRUE(crossing.on_road());
  ASSERT_FALSE(kerbside.on_road());

  w.Frames(120, {"horn"});
  engine::GameObject& c = crossing.game_object();
  EXPECT_EQ(crossing.state(), WalkerStepBack::State::Waiting);
  EXPECT_FALSE(crossing.on_road());
  EXPECT_GT(c.position().x, 4.0f);  // back on the side it came from
  EXPECT_LT(c.position().x, 6.0f);  // just past the kerb
  for (WalkerStepBack* calm : {&behind, &far, &kerbside})
    EXPECT_EQ(calm->state(), WalkerStepBack::State::Walking) << calm->game_object().name();
  EXPECT_LT(behind.game_object().position().x, 1.0f);  // it kept crossing

  // Still waiting while the horn sounds and a moment after; then on its way.
  w.Frames(60);
  EXPECT_EQ(crossing.state(), WalkerStepBack::State::Waiting);
  EXPECT_GT(c.position().x, 4.0f);
  w.Frames(60 * 12);
  EXPECT_EQ(crossing.state(), WalkerStepBack::State::Walking);
  EXPECT_LT(c.position().x, -5.0f);  // crossed after all
}

}  // namespace
