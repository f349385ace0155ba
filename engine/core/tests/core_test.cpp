// The engine's component contract: hook order, scheduling, sequences,
// destruction, templates and scene loads.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/runtime.hpp"

namespace {

using engine::Component;
using engine::GameObject;
using engine::Ref;
using engine::Runtime;
using engine::Scene;

// Checks the runtime by driving it by hand: a test builds objects in a scene, steps frames of 1/60
// s and compares what hooks, handlers and sequences wrote down with the expected order. Game time
// moves by what is passed to the step, so due times can be worked out in frames. The fixture
// supplies a runtime with an empty scene already loaded, while the tests at the end exercise
// transforms, random numbers, links and saturating sums without it.
constexpr double kFrame = 1.0 / 60.0;

// Writes each hook as "id:Hook" into a list shared by the test. Both fields are filled in after
// add_component returns, so hooks that run before that are dropped by the null check; tests that
// need Awake in the list must build under a guard.
struct Recorder : Component {
  std::vector<std::string>* out = nullptr;
  std::string id;
  void note(const char* what) {
    if (out) out->push_back(id + ":" + what);
  }
  void Awake() override { note("Awake"); }
  void OnEnable() override { note("OnEnable"); }
  void Start() override { note("Start"); }
  void Update() override { note("Update"); }
  void OnDisable() override { note("OnDisable"); }
  void OnDestroy() override { note("OnDestroy"); }
};

class CoreTest : public ::testing::Test {
 protected:
  // Loads at once instead of waiting for a step, because scene() dereferences the current scene
  // and the test bodies use it immediately.
  CoreTest() {
    rt.log().set_echo(false);
    rt.register_scene("Empty", [](Scene&) {});
    rt.load_scene_now("Empty");
  }
  Scene& scene() { return *rt.scene(); }
  std::vector<std::string> log;  // outlives the runtime: teardown hooks still write
  void run(double seconds) {
    // The added half rounds to the nearest whole frame. A quotient such as 0.15 / (1/60) may come
    // out just under 9, and plain truncation would then lose a frame.
    const int frames = static_cast<int>(seconds / kFrame + 0.5);
    for (int i = 0; i < frames; ++i) rt.step(kFrame);
  }
  // Has to stay declared below log: members are destroyed in reverse order, so the runtime goes
  // first.
  Runtime rt;
};

TEST_F(CoreTest, HooksRunAwakeEnableStartBeforeFirstUpdate) {
  {
    auto guard = scene().building();
    GameObject& o = scene().create("A");
    auto& r = o.add_component<Recorder>();
    r.out = &log;
    r.id = "a";
    EXPECT_TRUE(log.empty()) << "Awake must wait until the builder has set the fields";
  }
  // Leaving the block ends the guard, which runs both hooks without a frame step. Start holds back
  // until the first step and then comes just before Update.
  EXPECT_EQ(log, (std::vector<std::string>{"a:Awake", "a:OnEnable"}));
  rt.step(kFrame);
  rt.step(kFrame);
  EXPECT_EQ(log,
            (std::vector<std::string>{"a:Awake", "a:OnEnable", "a:Start", "a:Update", "a:Update"}));
}

TEST_F(CoreTest, InactiveObjectWakesOnFirstActivationOnly) {
  GameObject* o;
  {
    auto guard = scene().building();
    o = &scene().create("A");
    // Switched off before the recorder is added, so the end of the guard finds an inactive object
    // and leaves its Awake pending.
    o->set_active(false);
    auto& r = o->add_component<Recorder>();
    r.out = &log;
    r.id = "a";
  }
  rt.step(kFrame);
  EXPECT_TRUE(log.empty());
  // On, off, on with no frame between: Awake comes once, OnEnable twice, and Start is still owed
  // until the next step.
  o->set_active(true);
  o->set_active(false);
  o->set_active(true);
  rt.step(kFrame);
  EXPECT_EQ(log, (std::vector<std::string>{"a:Awake", "a:OnEnable", "a:OnDisable", "a:OnEnable",
                                           "a:Start", "a:Update"}));
}

TEST_F(CoreTest, ParentDeactivationReachesChildrenAndStopsTheirUpdates) {
  GameObject& parent = scene().create("P");
  GameObject& child = scene().create("C", &parent);
  auto& r = child.add_component<Recorder>();
  r.out = &log;
  r.id = "c";
  rt.step(kFrame);
  // Drops Start and the first Update, so that whatever follows can be blamed on the deactivation
  // alone.
  log.clear();
  parent.set_active(false);
  EXPECT_FALSE(child.active_in_hierarchy());
  // The child's own flag is untouched; its state in the hierarchy also depends on the parent.
  EXPECT_TRUE(child.active_self());
  rt.step(kFrame);
  EXPECT_EQ(log, (std::vector<std::string>{"c:OnDisable"}));
}

struct Timers : Component {
  std::vector<std::string> fired;
  void Update() override {}
};

TEST_F(CoreTest, HandlersRunByDueTimeWithTiesInSchedulingOrder) {
  auto& t = scene().create("T").add_component<Timers>();
  // Scheduled out of order on purpose. The heap compares due time first and the running order
  // number second, which gives early (0.1), tie1 and tie2 (0.2), then late (0.5).
  t.schedule("late", 0.5, [&] { t.fired.push_back("late"); });
  t.schedule("tie1", 0.2, [&] { t.fired.push_back("tie1"); });
  t.schedule("tie2", 0.2, [&] { t.fired.push_back("tie2"); });
  t.schedule("early", 0.1, [&] { t.fired.push_back("early"); });
  run(1.0);
  EXPECT_EQ(t.fired, (std::vector<std::string>{"early", "tie1", "tie2", "late"}));
}

TEST_F(CoreTest, HandlersSurviveDeactivationButDieWithComponentAndCancelByName) {
  GameObject& o = scene().create("T");
  auto& t = o.add_component<Timers>();
  int ran = 0;
  t.schedule("x", 0.1, [&] { ++ran; });
  // The weights tell the outcomes apart: x adds 1 and each y adds 10, so a cancel that missed one
  // y would leave 11, and one that missed both 21.
  t.schedule("y", 0.1, [&] { ran += 10; });
  t.schedule("y", 0.2, [&] { ran += 10; });
  o.set_active(false);
  t.cancel_scheduled("y");
  run(0.5);
  EXPECT_EQ(ran, 1) << "handler runs on an inactive object; cancel by name ends both";

  GameObject& o2 = scene().create("T2");
  auto& t2 = o2.add_component<Timers>();
  t2.schedule("z", 0.1, [&] { ran += 100; });
  // The object goes at the end of the first frame, well before the 0.1 s are up. Had the handler
  // survived, ran would read 101.
  scene().destroy(o2);
  run(0.5);
  EXPECT_EQ(ran, 1);
}

TEST_F(CoreTest, ZeroDelayHandlerScheduledByAHandlerWaitsForTheNextFrame) {
  auto& t = scene().create("T").add_component<Timers>();
  int runs = 0;
  // A named std::function, since a lambda cannot refer to itself. It is captured by reference and
  // must outlive the steps below. If a zero delay could run within the same frame, the first step
  // would never finish.
  std::function<void()> again = [&] {
    ++runs;
    t.schedule("again", 0.0, again);
  };
  t.schedule("again", 0.0, again);
  rt.step(kFrame);
  EXPECT_EQ(runs, 1);
  rt.step(kFrame);
  EXPECT_EQ(runs, 2);
}

struct Waiter : Component {
  std::vector<std::string> seen;
  // The tag is taken by value, so the coroutine frame keeps its own copy across the wait; a
  // reference to a temporary would dangle by the time the end is noted.
  engine::Sequence Wait(std::string tag, double seconds) {
    seen.push_back(tag + ":begin");
    co_await engine::wait_seconds(seconds);
    seen.push_back(tag + ":end");
  }
  // Leaves a handler behind at about 0.1 s, due at about 0.3 s, and then waits on, so a test can
  // stop the sequence between the two.
  engine::Sequence WaitThenSchedule() {
    co_await engine::wait_seconds(0.1);
    schedule("after", 0.2, [this] { seen.push_back("scheduled ran"); });
    co_await engine::wait_seconds(10);
    seen.push_back("never");
  }
};

TEST_F(CoreTest, SequenceRunsToFirstWaitAtOnceAndResumesAfterScaledTime) {
  auto& w = scene().create("W").add_component<Waiter>();
  w.start_sequence("s", w.Wait("s", 1.0));
  // A coroutine here is created suspended, so this entry shows that start_sequence itself resumes
  // it up to the first wait.
  EXPECT_EQ(w.seen, (std::vector<std::string>{"s:begin"}));
  rt.set_time_scale(0.5);
  // 1.5 s at half speed is 0.75 s of game time, short of the 1 s wait; the further 0.6 s brings it
  // to 1.05 s.
  run(1.5);
  EXPECT_EQ(w.seen.size(), 1u) << "1 s at half speed takes 2 s";
  run(0.6);
  EXPECT_EQ(w.seen.back(), "s:end");
}

struct Cycler : Component {
  std::vector<double> marks;
  engine::Sequence Cycle() {
    for (int i = 0; i < 30; ++i) {
      // 0.51 s is 30.6 frames, deliberately not a whole number. Counting each wait from the frame
      // it resumed on would take 31 frames a time, or 930 in all instead of 918, ending 0.2 s
      // late.
      co_await engine::wait_seconds(0.51);
      marks.push_back(engine::time());
    }
  }
};

TEST_F(CoreTest, ChainedWaitsDoNotDriftByAFrameEach) {
  auto& c = scene().create("C").add_component<Cycler>();
  c.start_sequence("cycle", c.Cycle());
  const double start = rt.time();
  run(16.0);
  ASSERT_EQ(c.marks.size(), 30u);
  // Each wait lands on the first frame at or after its ideal time.
  EXPECT_LT(c.marks.back() - start - 30 * 0.51, kFrame + 1e-6);
}

TEST_F(CoreTest, StopByNameEndsEveryInstanceButNotWhatItScheduled) {
  auto& w = scene().create("W").add_component<Waiter>();
  w.start_sequence("park", w.Wait("a", 1.0));
  w.start_sequence("park", w.Wait("b", 1.0));
  w.start_sequence("other", w.Wait("c", 1.0));
  w.start_sequence("sched", w.WaitThenSchedule());
  EXPECT_EQ(w.running_sequences("park"), 2);
  // Nine frames: past the 0.1 s at which the handler is scheduled, but before it is due and before
  // the 1 s waits end.
  run(0.15);
  w.stop_sequence("park");
  w.stop_sequence("sched");
  EXPECT_EQ(w.running_sequences("park"), 0);
  run(1.0);
  EXPECT_EQ(w.seen,
            (std::vector<std::string>{"a:begin", "b:begin", "c:begin", "scheduled ran", "c:end"}));
}

TEST_F(CoreTest, DeactivationEndsSequencesOfTheObject) {
  GameObject& o = scene().create("W");
  auto& w = o.add_component<Waiter>();
  w.start_sequence("s", w.Wait("s", 0.5));
  o.set_active(false);
  // Switching back on does not revive the sequence, unlike a scheduled handler, which outlasts the
  // inactive spell.
  o.set_active(true);
  run(1.0);
  EXPECT_EQ(w.seen, (std::vector<std::string>{"s:begin"}));
  EXPECT_EQ(scene().running_sequence_count(), 0u);
}

TEST_F(CoreTest, DestroyIsDeferredAndRefsReadNullAfterwards) {
  GameObject& parent = scene().create("P");
  GameObject& child = scene().create("C", &parent);
  auto& c = child.add_component<Timers>();
  Ref<GameObject> rp = parent.ref();
  Ref<GameObject> rc = child.ref();
  // Refs are taken while the objects exist. After the step the plain references parent, child and
  // c dangle, and just the refs may be read.
  Ref<Timers> rcomp(&c);
  scene().destroy(parent);
  EXPECT_TRUE(rp) << "still there until the end of the frame";
  EXPECT_EQ(scene().find("P"), nullptr) << "but no longer found";
  rt.step(kFrame);
  EXPECT_FALSE(rp);
  EXPECT_FALSE(rc);
  EXPECT_FALSE(rcomp);
  EXPECT_EQ(rcomp.get(), nullptr);
}

TEST_F(CoreTest, TemplatesInstantiateFreshTreesNamedClone) {
  int built = 0;
  rt.register_template("Buses/KivBus1", [&](Scene& s) -> GameObject& {
    ++built;
    GameObject& root = s.create("KivBus1");
    s.create("BusPos1", &root).set_local_position({1, 0, 0});
    return root;
  });
  const engine::Template* t = rt.find_template("Buses/KivBus1");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(rt.find_template("Buses/Nope"), nullptr);
  GameObject& a = rt.instantiate(*t, {10, 0, 0}, glm::quat(1, 0, 0, 0));
  GameObject& b = rt.instantiate(*t, {20, 0, 0}, glm::quat(1, 0, 0, 0));
  EXPECT_EQ(a.name(), "KivBus1(Clone)");
  EXPECT_NE(&a, &b);
  EXPECT_EQ(built, 2);
  // The suffix goes on the root, so the child is still found by its plain name. Its local x of 1
  // adds to the instance's 20.
  EXPECT_FLOAT_EQ(b.find_child("BusPos1")->position().x, 21.0f);
}

TEST_F(CoreTest, SceneLoadTakesEffectNextFrameAndDropsPendingWork) {
  rt.register_scene("Next", [&](Scene& s) {
    // No guard is needed here: a scene builder already runs under one, so the recorder's fields
    // are set before n:Awake.
    auto& r = s.create("N").add_component<Recorder>();
    r.out = &log;
    r.id = "n";
  });
  GameObject& o = scene().create("Old");
  auto& w = o.add_component<Waiter>();
  auto& r = o.add_component<Recorder>();
  r.out = &log;
  r.id = "old";
  int ran = 0;
  w.schedule("h", 0.05, [&] { ++ran; });
  w.start_sequence("s", w.Wait("s", 0.05));
  Ref<GameObject> old_ref = o.ref();
  // One frame gets Start out of the way while the handler and the sequence, both due at 0.05 s,
  // are still pending.
  rt.step(kFrame);
  log.clear();
  engine::load_scene("Next");
  EXPECT_EQ(engine::active_scene_name(), "Empty");
  rt.step(kFrame);
  EXPECT_EQ(engine::active_scene_name(), "Next");
  EXPECT_FALSE(old_ref);
  run(0.2);
  EXPECT_EQ(ran, 0);
  // Compares the leading entries one by one, since the new object goes on adding updates during
  // the run. The old scene is torn down completely before the new one wakes, with no last Update
  // in between.
  ASSERT_GE(log.size(), 4u);
  EXPECT_EQ(log[0], "old:OnDisable");
  EXPECT_EQ(log[1], "old:OnDestroy");
  EXPECT_EQ(log[2], "n:Awake");
}

TEST_F(CoreTest, TimeScaleScalesDeltaAndTime) {
  rt.set_time_scale(0.01);
  rt.step(0.05);
  EXPECT_NEAR(rt.delta_time(), 0.0005, 1e-12);
  EXPECT_NEAR(rt.unscaled_delta_time(), 0.05, 1e-12);
  rt.step(5.0);  // a stalled frame is capped
  EXPECT_NEAR(rt.unscaled_delta_time(), Runtime::kMaxFrameTime, 1e-12);
}

TEST(RandomTest, RangeIsHalfOpenAndSeeded) {
  engine::Random a(42), b(42);
  bool saw_lo = false, saw_top = false;
  // Both generators share a seed and draw once per round, so they must agree throughout. The 2000
  // draws over five values give both ends ample chance to appear.
  for (int i = 0; i < 2000; ++i) {
    const int v = a.range(5, 10);
    ASSERT_GE(v, 5);
    ASSERT_LT(v, 10);
    saw_lo |= v == 5;
    saw_top |= v == 9;
    ASSERT_EQ(v, b.range(5, 10));
  }
  EXPECT_TRUE(saw_lo && saw_top);
  EXPECT_EQ(a.range(3, 3), 3) << "empty range yields its low end instead of failing";
}

TEST(TransformTest, ReparentingKeepsWorldPoseAndChildrenFollow) {
  Runtime rt;
  rt.register_scene("S", [](Scene&) {});
  Scene& s = rt.load_scene_now("S");
  GameObject& bus = s.create("Bus");
  GameObject& rider = s.create("Rider");
  bus.set_position({10, 0, 0});
  bus.set_euler_angles({0, 90, 0});
  rider.set_position({12, 1, 0});
  // The rider stands (2, 1, 0) from a bus already turned by 90 degrees, so its local position has
  // to be worked out through that rotation. Moving the bus to the origin then leaves the rider at
  // exactly that offset.
  rider.set_parent(&bus);
  EXPECT_NEAR(glm::distance(rider.position(), glm::vec3(12, 1, 0)), 0.0f, 1e-4f);
  bus.set_position({0, 0, 0});
  EXPECT_NEAR(glm::distance(rider.position(), glm::vec3(2, 1, 0)), 0.0f, 1e-4f);
  rider.set_parent(nullptr);
  EXPECT_NEAR(glm::distance(rider.position(), glm::vec3(2, 1, 0)), 0.0f, 1e-4f);
  // +90 about y turns the forward axis onto +x.
  EXPECT_NEAR(glm::distance(bus.forward(), glm::vec3(1, 0, 0)), 0.0f, 1e-5f);
  EXPECT_NEAR(bus.euler_angles().y, 90.0f, 1e-3f);
}

TEST(ApplicationTest, OnlyWebUrlsOpenAndNetworkOverrideWins) {
  engine::Application app;
  EXPECT_TRUE(app.open_url("https://example.org/kerbside"));
  EXPECT_TRUE(app.open_url("HTTP://example.org/"));
  // Covers other schemes, a space or line break inside the address, an empty string and a scheme
  // with no host.
  for (const char* bad : {"file:///etc/passwd", "javascript:alert(1)", "https://a b",
                          "https://x\n--flag", "", "http://", "market://details?id=x"})
    EXPECT_FALSE(app.open_url(bad)) << bad;
  // Refused addresses leave no entry, so the count stays at the two accepted above.
  EXPECT_EQ(app.opened_urls().size(), 2u);
  // Tried both ways, so at least one check contradicts the machine's real connection state.
  app.set_network_override(engine::NetworkOverride::Offline);
  EXPECT_FALSE(app.online());
  app.set_network_override(engine::NetworkOverride::Online);
  EXPECT_TRUE(app.online());
}

TEST(PrefsArithmeticTest, SaturatesInsteadOfWrapping) {
  EXPECT_EQ(engine::saturating_add(2147483000, 2000), 2147483647);
  // The exact sum, -2147485000, lies below the int range. The minimum is written as a subtraction
  // because 2147483648 does not fit an int literal.
  EXPECT_EQ(engine::saturating_add(-2147483000, -2000), -2147483647 - 1);
  EXPECT_EQ(engine::saturating_add(1000, -300), 700);
}

}  // namespace
