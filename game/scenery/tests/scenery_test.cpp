// The scenery behaviours: the traffic-light cycle and the ambient effects,
// each on a small scene built here.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/render_model.hpp"
#include "engine/core/runtime.hpp"
#include "game/scenery/dome_texture_movement.hpp"
#include "game/scenery/large_map.hpp"
#include "game/scenery/object_rotation.hpp"
#include "game/scenery/parking_point.hpp"
#include "game/scenery/rotate_around.hpp"
#include "game/scenery/traffic_light_system.hpp"
#include "game/scenery/under_water.hpp"

namespace {

using engine::GameObject;
using engine::Scene;

constexpr double kFrame = 1.0 / 16.0;  // exact in binary: waits land on frames

// Writes "name:on" / "name:off" as its object is switched.
struct Switches : engine::Component {
  std::vector<std::string>* out = nullptr;
  // Stays false while a test puts the object into its initial state, so that setup switching
  // leaves no entries in the log.
  bool armed = false;
  void OnEnable() override {
    if (armed) out->push_back(game_object().name() + ":on");
  }
  void OnDisable() override {
    if (armed) out->push_back(game_object().name() + ":off");
  }
};

class SceneryTest : public ::testing::Test {
 protected:
  // Loads an empty scene at once, because scene() dereferences the current scene. Tests that loop
  // over cases load "S" again to start each case afresh.
  SceneryTest() {
    rt.log().set_echo(false);
    rt.register_scene("S", [](Scene&) {});
    rt.load_scene_now("S");
  }
  Scene& scene() { return *rt.scene(); }
  GameObject& create(const std::string& name, GameObject* parent = nullptr) {
    auto guard = scene().building();
    return scene().create(name, parent);
  }
  template <class T>
  T& add(GameObject& o) {
    auto guard = scene().building();
    return o.add_component<T>();
  }
  void run(double seconds) {
    // Adding a half before the cast rounds to the nearest whole frame: 4.5 s gives 72 frames, and
    // a quotient a hair under 72 would not be cut to 71.
    const int frames = static_cast<int>(seconds / kFrame + 0.5);
    for (int i = 0; i < frames; ++i) rt.step(kFrame);
  }

  // Outlives the runtime: teardown still switches objects off.
  std::vector<std::string> switches;
  engine::Runtime rt;
};

// --- traffic lights ------------------------------------------------------

class TrafficLightTest : public SceneryTest {
 protected:
  struct Change {
    double at;  // seconds after start
    int set;
    bool on;
    // Times are compared exactly. That works because each is a sum of sixteenths, which binary
    // floating point holds without rounding.
    bool operator==(const Change&) const = default;
    // GoogleTest finds this by its name and uses it to print the entries when a comparison fails.
    friend void PrintTo(const Change& c, std::ostream* os) {
      *os << c.at << "s set " << c.set << (c.on ? " on" : " off");
    }
  };

  // Builds the sets as children of one root, in cycle order. Those whose index is in initially_on
  // start active, the others inactive. With zero sets the component keeps an empty list.
  TrafficLightSystem& lights(int sets, const std::vector<int>& initially_on = {0}) {
    GameObject& root = create("TrafficLights");
    TrafficLightSystem& t = add<TrafficLightSystem>(root);
    for (int i = 0; i < sets; ++i) {
      GameObject& set = create("Set" + std::to_string(i), &root);
      set.set_active(std::find(initially_on.begin(), initially_on.end(), i) != initially_on.end());
      t.trafficLights.emplace_back(&set);
      // These are raw pointers into the current scene, so a test that loads the scene again must
      // clear sets_ before it calls lights() again.
      sets_.push_back(&set);
    }
    return t;
  }
  // Runs frame by frame and notes every switch, timed from the first frame
  // (when the component starts).
  std::vector<Change> record(double seconds) {
    std::vector<bool> was = active();
    // This step lets the component start, and its first wait counts from here. Taking the start
    // time and the reference state after it makes the first change read as 10 s and not one frame
    // more.
    rt.step(kFrame);
    const double start = rt.time();
    was = active();
    std::vector<Change> out;
    // The last step taken is the one that reaches the limit, so a change due exactly at that time
    // is still noted: record(48) includes the switch at 48 s.
    while (rt.time() - start < seconds) {
      rt.step(kFrame);
      const std::vector<bool> now = active();
      // Within a step the old set goes off before the new one comes on.
      for (bool on : {false, true})
        for (std::size_t i = 0; i < now.size(); ++i)
          if (now[i] != was[i] && now[i] == on)
            out.push_back({rt.time() - start, static_cast<int>(i), on});
      was = now;
    }
    return out;
  }
  std::vector<bool> active() const {
    std::vector<bool> out;
    for (GameObject* s : sets_) out.push_back(s->active_self());
    return out;
  }
  int active_count() const {
    const auto a = active();
    return static_cast<int>(std::count(a.begin(), a.end(), true));
  }
  std::vector<GameObject*> sets_;
};

// Even sets hold for 10 s and odd ones for 2 s, so each pair takes 12 s and four pairs take 48 s.
// Recording 59 s takes in the first step of the second cycle at 58 s, which shows that the wrap
// keeps the rhythm.
TEST_F(TrafficLightTest, CycleOfEightTakesFortyEightSeconds) {
  lights(8);
  const std::vector<Change> expected = {
      {10, 0, false}, {10, 1, true}, {12, 1, false}, {12, 2, true}, {22, 2, false}, {22, 3, true},
      {24, 3, false}, {24, 4, true}, {34, 4, false}, {34, 5, true}, {36, 5, false}, {36, 6, true},
      {46, 6, false}, {46, 7, true}, {48, 7, false}, {48, 0, true}, {58, 0, false}, {58, 1, true},
  };
  EXPECT_EQ(record(59), expected);
}

// A step touches just two sets, so an extra set stays on until the cycle passes it: set 2 goes off
// at 22 s, set 5 at 36 s and set 7 at 48 s, when set 0 comes on. One full cycle therefore leaves a
// single set lit.
TEST_F(TrafficLightTest, EverySetThatStartsOnGoesOffWhenItsSuccessorComesOn) {
  lights(8, {0, 2, 5, 7});
  record(48);
  EXPECT_EQ(active_count(), 1);
  EXPECT_TRUE(sets_[0]->active_self());
  record(20);
  EXPECT_EQ(active_count(), 1);
}

TEST_F(TrafficLightTest, LightsSlowDownWithTheTimeScale) {
  struct Case {
    double scale;
    double first_step;  // unscaled seconds after start
  };
  for (const Case& c : {Case{1.0, 10.0}, Case{0.5, 20.0}, Case{0.25, 40.0}}) {
    SCOPED_TRACE(c.scale);
    rt.load_scene_now("S");
    sets_.clear();
    lights(8);
    rt.set_time_scale(c.scale);
    // The two runs bracket the expected step by half a second on either side. At scale 0.5 the 10
    // s wait takes 20 s of unscaled time, so set 0 must be on at 19.5 s and off at 20.5 s.
    run(c.first_step - 0.5);
    EXPECT_TRUE(sets_[0]->active_self());
    EXPECT_FALSE(sets_[1]->active_self());
    run(1.0);
    EXPECT_FALSE(sets_[0]->active_self());
    EXPECT_TRUE(sets_[1]->active_self());
  }
}

// The wait depends on whether the index is even, not on its place in the cycle. With three sets
// the wrap goes from set 2 to set 0, both even, so two long waits follow each other: 12, 22, 32.
TEST_F(TrafficLightTest, FewerSetsMakeAShorterCycleWithoutStrayIndices) {
  struct Case {
    int sets;
    // The set that is on after each step, and the step times.
    std::vector<Change> changes;
  };
  const std::vector<Case> cases = {
      {0, {}},
      {1, {}},  // set 0 goes off and straight on again each step
      {3,
       {{10, 0, false},
        {10, 1, true},
        {12, 1, false},
        {12, 2, true},
        {22, 2, false},
        {22, 0, true},
        {32, 0, false},
        {32, 1, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sets);
    rt.load_scene_now("S");
    sets_.clear();
    TrafficLightSystem& t = lights(c.sets);
    // The three-set case would step again at 34 s, so 33 s ends just before a further change.
    EXPECT_EQ(record(33), c.changes);
    if (c.sets > 0) {
      EXPECT_EQ(active_count(), 1);
    }
    // With one set, the set switched off and the one switched on are the same. Sampling once a
    // frame sees no change, so the index is checked as well.
    if (c.sets == 1) {
      EXPECT_EQ(t.current(), 0);
    }
  }
  // Only the case with no sets reaches the warning. Its sequence then ends instead of starting
  // another run, so the message appears once.
  EXPECT_EQ(rt.log().count("TrafficLightSystem: no light sets to cycle"), 1);
}

TEST_F(TrafficLightTest, DestroyedSetIsSkipped) {
  lights(8);
  engine::destroy(*sets_[1]);
  // Removes the dead pointer from the test's own list, which shifts set 2 to index 1. The
  // component's list keeps its eight entries, so its timing does not change.
  sets_.erase(sets_.begin() + 1);
  run(13);  // the step at 10 s finds set 1 gone, the one at 12 s switches on set 2
  EXPECT_FALSE(sets_[0]->active_self());
  EXPECT_TRUE(sets_[1]->active_self()) << "set 2";
}

// --- ambient effects -----------------------------------------------------

TEST_F(SceneryTest, ParkingMarkerScrollsWithTheGameClock) {
  GameObject& marker = create("ParkingPoint");
  // The test does not hand this renderer to the marker: ParkingPoint looks it up on its own object
  // when it starts.
  auto& rend = add<engine::MeshRenderer>(marker);
  add<ParkingPoint>(marker);
  run(10.0);
  EXPECT_FLOAT_EQ(rend.texture_offset().x, 0.0f);
  // Ten seconds at the default 0.5 per second give 5, and four more give 7. A wrapped offset would
  // read 0 both times.
  EXPECT_NEAR(rend.texture_offset().y, 5.0f, 1e-4f);
  run(4.0);
  EXPECT_NEAR(rend.texture_offset().y, 7.0f, 1e-4f) << "not wrapped";
}

// At 0.1 per second, 11 s add up to 1.1, which wraps to 0.1; the negative speed gives -1.1, which
// wraps to -0.1. The loose tolerance allows for rounding that builds up over 176 small additions.
// The y offset must come through unchanged.
TEST_F(SceneryTest, DomeDriftsAndWraps) {
  struct Case {
    float speed;
    float y;
    double seconds;
    float x;
  };
  const std::vector<Case> cases = {
      {0.1f, 0.0f, 5.0, 0.5f},
      {0.1f, 0.25f, 11.0, 0.1f},
      {-0.1f, 0.0f, 11.0, -0.1f},  // keeps the sign of the dividend
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    rt.load_scene_now("S");
    GameObject& dome = create("Dome");
    auto& rend = add<engine::MeshRenderer>(dome);
    auto& drift = add<DomeTextureMovement>(dome);
    drift.speed = c.speed;
    drift.offset.y = c.y;
    drift.rend = &rend;
    run(c.seconds);
    EXPECT_NEAR(rend.texture_offset().x, c.x, 1e-3f);
    EXPECT_FLOAT_EQ(rend.texture_offset().y, c.y);
    EXPECT_LT(std::fabs(drift.offset.x), 1.0f);
  }
}

class UnderWaterTest : public SceneryTest {
 protected:
  UnderWaterTest() {
    GameObject& camObject = create("Main Camera");
    cam = &add<engine::Camera>(camObject);
    cam->is_main = true;
    under = &create("UnderWaterEnvironment");
    out = &create("OutWaterEnvironment");
    diver = &create("Diver");
    water = &add<UnderWater>(*diver);
    water->underWaterEnvoirnment = under;
    water->outWaterEnvoirnment = out;
    // Both environments start switched off, so the test can tell "no look applied yet" from either
    // of the two looks.
    under->set_active(false);
    out->set_active(false);
  }
  // Moves the diver and runs one frame, so that Update sees the new height before the test checks
  // anything.
  void at(float height) {
    diver->set_position({0.0f, height, 0.0f});
    rt.step(kFrame);
  }
  engine::Camera* cam;
  GameObject* under;
  GameObject* out;
  GameObject* diver;
  UnderWater* water;
};

TEST_F(UnderWaterTest, LookSwitchesOncePerCrossing) {
  enum Look { None, Above, Under };
  struct Step {
    float height;
    Look look;
  };
  // Starting below the surface: nothing until it has been above once.
  const std::vector<Step> steps = {
      {3.0f, None},  {3.0f, None},  {7.0f, Above}, {7.5f, Above},
      {6.9f, Under}, {2.0f, Under}, {7.0f, Above}, {6.99f, Under},
  };
  // The first height is applied before the loop because this frame also runs Start, which sets the
  // background colour. The loop therefore takes no step for index 0.
  at(steps[0].height);
  EXPECT_EQ(cam->background, glm::vec4(0.0f, 0.4f, 0.7f, 1.0f));
  Look last = None;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(i);
    // A look applied earlier is never applied again within one crossing:
    // poke the camera and see that it stays poked.
    cam->far_clip = 123.0f;
    if (i > 0) at(steps[i].height);
    const Look look = steps[i].look;
    EXPECT_EQ(out->active_self(), look == Above);
    EXPECT_EQ(under->active_self(), look == Under);
    // On a change the poked value must have been replaced by the new look's clip distance. The
    // heights 7.0 and 6.99 pin the boundary: exactly 7 counts as above water.
    if (look != last) {
      EXPECT_EQ(cam->far_clip, look == Under ? 1000.0f : 500.0f);
      EXPECT_EQ(cam->clear,
                look == Under ? engine::CameraClear::SolidColor : engine::CameraClear::Skybox);
    } else {
      EXPECT_EQ(cam->far_clip, 123.0f);
    }
    last = look;
  }
}

TEST_F(SceneryTest, ObjectRotationTurnsAboutTheAxesEachTurnLeaves) {
  GameObject& o = create("Spinner");
  auto& spin = add<ObjectRotation>(o);
  spin.speed = 90.0f;
  spin.x = spin.y = spin.z = true;
  run(2 * kFrame);
  const float a = glm::radians(90.0f * static_cast<float>(kFrame));
  // A turn in the object's own space multiplies on the right, so the x, y, z order of the calls
  // reads from left to right here. Each turn is 90 / 16 = 5.625 degrees, and two frames give turn
  // * turn.
  const glm::quat turn = glm::angleAxis(a, glm::vec3(1, 0, 0)) *
                         glm::angleAxis(a, glm::vec3(0, 1, 0)) *
                         glm::angleAxis(a, glm::vec3(0, 0, 1));
  const glm::quat expected = turn * turn;
  // A quaternion and its negative describe the same rotation, so the absolute value of the dot
  // product is compared with 1.
  EXPECT_NEAR(std::fabs(glm::dot(o.rotation(), expected)), 1.0f, 1e-6f);
  // Turning in another order lands elsewhere.
  const glm::quat zyx = glm::angleAxis(a, glm::vec3(0, 0, 1)) *
                        glm::angleAxis(a, glm::vec3(0, 1, 0)) *
                        glm::angleAxis(a, glm::vec3(1, 0, 0));
  // With turns this small the two orders end up close together, which is why the bound lies so
  // near to 1.
  EXPECT_LT(std::fabs(glm::dot(o.rotation(), zyx * zyx)), 1.0f - 1e-7f);
}

TEST_F(SceneryTest, ObjectRotationOnlyAboutChosenAxes) {
  GameObject& o = create("Spinner");
  auto& spin = add<ObjectRotation>(o);
  spin.speed = 45.0f;
  spin.y = true;
  run(1.0);
  EXPECT_NEAR(o.euler_angles().y, 45.0f, 0.01f);
  EXPECT_NEAR(o.euler_angles().x, 0.0f, 0.01f);
  EXPECT_NEAR(o.euler_angles().z, 0.0f, 0.01f);
}

TEST_F(SceneryTest, OrbitAroundTheTargetAndCameraResetOnEnable) {
  GameObject& target = create("Target");
  target.set_position({2.0f, 0.0f, 3.0f});
  GameObject& cam = create("Camera");
  GameObject& home = create("DefaultPos");
  home.set_position({0.0f, 5.0f, -10.0f});
  home.set_euler_angles({20.0f, 0.0f, 0.0f});
  GameObject& rider = create("Rider");
  rider.set_position({12.0f, 1.0f, 3.0f});
  RotateAround* orbit;
  {
    auto guard = scene().building();
    orbit = &rider.add_component<RotateAround>();
    // The references are filled in while the guard is held, so that OnEnable finds them. The check
    // after the block comes before any step, so the camera must have moved by then.
    orbit->target = &target;
    orbit->cam = &cam;
    orbit->defaultPos = &home;
  }
  EXPECT_EQ(cam.position(), home.position()) << "reset when first enabled";
  run(4.5);  // 90 degrees at 20 per second
  // The rider starts 10 units from the target along +x. A quarter turn about +y carries it to -z,
  // which is 3 - 10 = -7, and turns its forward direction from +z to +x.
  EXPECT_NEAR(rider.position().x, 2.0f, 1e-3f);
  EXPECT_NEAR(rider.position().y, 1.0f, 1e-4f);
  EXPECT_NEAR(rider.position().z, 3.0f - 10.0f, 1e-3f);
  EXPECT_NEAR(glm::dot(rider.forward(), glm::vec3(1, 0, 0)), 1.0f, 1e-3f)
      << "its orientation turns with it";

  cam.set_position({50.0f, 50.0f, 50.0f});
  // While disabled, the rider must stand still for the whole second. Enabling resets the camera
  // but not the rider, so the next quarter turn ends at x = 2 - 10 = -8.
  orbit->set_enabled(false);
  run(1.0);
  orbit->set_enabled(true);
  EXPECT_EQ(cam.position(), home.position());
  EXPECT_NEAR(std::fabs(glm::dot(cam.rotation(), home.rotation())), 1.0f, 1e-6f);
  EXPECT_NEAR(rider.position().z, -7.0f, 1e-3f) << "the orbit goes on from where it was";
  run(4.5);
  EXPECT_NEAR(rider.position().x, 2.0f - 10.0f, 1e-3f);
}

TEST_F(SceneryTest, MapButtonsSwitchInOrder) {
  std::vector<std::string>& log = switches;
  auto part = [&](const char* name, bool on) -> GameObject& {
    GameObject& o = create(name);
    add<Switches>(o).out = &log;
    o.set_active(on);
    // Arming comes last, after set_active, so the log holds nothing but what the map buttons
    // cause.
    o.get_component<Switches>()->armed = true;
    return o;
  };
  LargeMap& m = add<LargeMap>(create("LargeMap"));
  m.map = &part("map", false);
  m.mainCamera = &part("mainCamera", true);
  m.mapParts = &part("mapParts", true);
  m.closeMapButton = &part("closeMapButton", false);

  m.ShowMapButton();
  EXPECT_EQ(log, (std::vector<std::string>{"map:on", "closeMapButton:on", "mainCamera:off",
                                           "mapParts:off"}));
  log.clear();
  m.CloseMapButton();
  EXPECT_EQ(log, (std::vector<std::string>{"map:off", "mainCamera:on", "mapParts:on",
                                           "closeMapButton:off"}));
}

}  // namespace
