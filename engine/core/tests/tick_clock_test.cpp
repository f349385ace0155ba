// The frame contract: a display frame's real time and the time scale decide
// how many ticks (one Update each) and fixed physics steps run, what is
// carried to the next frame, and where a stall is cut off.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/core/runtime.hpp"
#include "engine/core/tick_clock.hpp"

namespace {

using engine::Runtime;
using engine::TickClock;

// Counts the calls the runtime makes, so the tests can tell ticks from physics steps.
struct Counter : engine::Component {
  int updates = 0, fixed = 0;
  void Update() override { ++updates; }
  void FixedUpdate() override { ++fixed; }
};

// The order matters: a scene is registered, then loaded, and only then does rt.scene() have
// something to create the counter in.
struct Loop {
  Loop() {
    rt.log().set_echo(false);
    rt.register_scene("Empty", [](engine::Scene&) {});
    rt.load_scene_now("Empty");
    counter = &rt.scene()->create("Counter").add_component<Counter>();
  }
  Runtime rt;
  TickClock clock;
  Counter* counter = nullptr;
};

TEST(FrameContract, DisplayFramesBecomeFixedTicksWithTheRestCarried) {
  constexpr double t = TickClock::kTick;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    double frame_seconds;
    int frames;
    double time_scale;
    // Updates follow real time and physics follows scaled time, so the two differ once the scale
    // isn't 1. In the slow motion case 100 ticks of 1/60 s at scale 0.01 add up to 1/60 s, which
    // is one physics step.
    int updates, fixed_steps;
    double carried;  // real time carried to the next frame
  };
  const Case cases[] = {
      {"60 Hz: one tick a frame", t, 1, 1.0, 1, 1, 0.0},
      {"30 Hz: two ticks a frame", 2 * t, 1, 1.0, 2, 2, 0.0},
      {"30 Hz for a second", 2 * t, 30, 1.0, 60, 60, 0.0},
      {"120 Hz: half a tick carried", t / 2, 1, 1.0, 0, 0, t / 2},
      {"120 Hz: two frames make a tick", t / 2, 2, 1.0, 1, 1, 0.0},
      {"180 Hz: three frames make a tick", t / 3, 3, 1.0, 1, 1, 0.0},
      {"180 Hz for a second", t / 3, 180, 1.0, 60, 60, 0.0},
      {"40 Hz: the rest carried", 0.025, 1, 1.0, 1, 1, 0.025 - t},
      {"40 Hz: two frames, three ticks", 0.025, 2, 1.0, 3, 3, 0.0},
      {"a stall is cut at the cap", 2.0, 1, 1.0, TickClock::kMaxTicksPerFrame,
       TickClock::kMaxTicksPerFrame, 0.0},
      {"paused: ticks run, physics waits", t, 1, 0.0001, 1, 0, 0.0},
      {"station slow motion: one physics step in 100 ticks", 2 * t, 50, 0.01, 100, 1, 0.0},
      {"no time", 0.0, 3, 1.0, 0, 0, 0.0},
      {"a clock running backwards counts as no time", -1.0, 1, 1.0, 0, 0, 0.0},
      {"not a number counts as no time", nan, 1, 1.0, 0, 0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Loop loop;
    loop.rt.set_time_scale(c.time_scale);
    int ran = 0;
    for (int i = 0; i < c.frames; ++i)
      ran += engine::run_ticks(loop.rt, loop.clock, c.frame_seconds, {});
    // The returned count and the component's own count must agree, so no tick is reported without
    // its Update.
    EXPECT_EQ(ran, c.updates);
    EXPECT_EQ(loop.counter->updates, c.updates);
    EXPECT_EQ(loop.counter->fixed, c.fixed_steps);
    EXPECT_NEAR(loop.clock.carried(), c.carried, 1e-9);
    // Unscaled time grows by whole ticks run, not by the frame time handed in: the 2 s stall runs
    // 6 ticks and adds only 0.1 s.
    EXPECT_NEAR(loop.rt.unscaled_time(), c.updates * t, 1e-9);
  }
}

TEST(FrameContract, TheRuntimeRunsEveryDueFixedStepOfAFrameUpToItsCap) {
  struct Case {
    double frame_seconds, time_scale;
    int fixed_steps;
    double carried;  // scaled time left for the next frame
  };
  // These cases call step directly, without the tick clock, so a frame may have any length. At
  // scale 2, 0.05 s becomes 0.1 s, which is six steps of 1/60 s.
  constexpr double s = Runtime::kFixedStep;
  const Case cases[] = {
      {s, 1.0, 1, 0.0},
      {0.05, 1.0, 3, 0.0},
      {0.025, 1.0, 1, 0.025 - s},
      {s, 0.5, 0, s / 2},
      {0.05, 2.0, 6, 0.0},
      // 12 steps due: the cap runs 8 and drops the rest.
      {0.1, 2.0, Runtime::kMaxFixedStepsPerFrame, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.frame_seconds << " s at scale " << c.time_scale);
    Loop loop;
    loop.rt.set_time_scale(c.time_scale);
    loop.rt.step(c.frame_seconds);
    // One call to step means one Update, whatever the scale and however many physics steps are
    // due.
    EXPECT_EQ(loop.counter->updates, 1);
    EXPECT_EQ(loop.counter->fixed, c.fixed_steps);
    EXPECT_NEAR(loop.rt.fixed_carried(), c.carried, 1e-9);
  }
}

TEST(FrameContract, ATickLoopEndsItsFrameWhenEitherSideSaysSo) {
  struct Case {
    const char* what;
    // Both count from 1 when they are compared, so 0 never matches and that side never refuses.
    int before_refuses_at, after_refuses_at;  // the tick's number, 0: never
    int stepped, befores;
  };
  const Case cases[] = {
      {"every due tick runs", 0, 0, 4, 4},
      {"before: the third tick is not stepped", 3, 0, 2, 3},
      {"after: the second tick is the last", 0, 2, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Loop loop;
    int befores = 0;
    // Four ticks are due. Refusing the third before call leaves 2 ticks stepped after 3 calls;
    // refusing after the second tick leaves 2 and 2, because that tick has already run.
    const int ran = engine::run_ticks(
        loop.rt, loop.clock, 4 * TickClock::kTick, [&] { return ++befores != c.before_refuses_at; },
        [&] { return loop.counter->updates != c.after_refuses_at; });
    EXPECT_EQ(ran, c.stepped);
    EXPECT_EQ(befores, c.befores);
    EXPECT_EQ(loop.counter->updates, c.stepped);
  }
}

}  // namespace
