// The bus asks the traffic to let it out of a stop only while it stands at
// (or is just leaving) the stop, slowly, with its indicator on.
#include <gtest/gtest.h>

#include "game/bus/bus_signals.hpp"
#include "game/bus/tests/bus_world.hpp"
#include "game/scenery/pull_out_yield.hpp"
#include "packages/traffic/traffic_spawner.hpp"

namespace {

using Indicator = BusSignals::Indicator;

TEST(PullOutYield, AnIndicatingBusAtItsStopAsksTheTrafficAndASilentOrDistantOneDoesNot) {
  bus_test::World w;
  w.Serve(0);  // parked at the first stop, doors shut again
  BusSignals* signals;
  PullOutYield* yield;
  traffic::TrafficSpawner* spawner;
  {
    auto guard = w.scene().building();
    signals = &w.bus->add_component<BusSignals>();
    yield = &w.bus->add_component<PullOutYield>();
    yield->signals = signals;
    yield->bus = w.bc;
    spawner = &w.scene().create("Traffic").add_component<traffic::TrafficSpawner>();
    spawner->car_count = 0;
    yield->spawner = spawner;
  }
  struct Step {
    const char* what;
    Indicator indicator;
    glm::vec3 move;  // from the bay
    int side;        // what the traffic is asked for
  } steps[] = {
      {"silent, in the bay", Indicator::None, {0, 0, 0}, 0},
      {"indicating left, in the bay", Indicator::Left, {0, 0, 0}, -1},
      {"indicating right, in the bay", Indicator::Right, {0, 0, 0}, 1},
      {"indicating, pulling out ahead", Indicator::Left, {-2, 0, 10}, -1},
      {"indicator off again", Indicator::None, {-2, 0, 10}, 0},
      {"indicating, long gone", Indicator::Left, {0, 0, 45}, 0},
  };
  const glm::vec3 bay = w.bus->position();
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    signals->indicator = s.indicator;
    w.bus->set_position(bay + s.move);
    w.body->set_velocity(glm::vec3(0.0f));
    w.Frames(2);
    EXPECT_EQ(yield->asking(), s.side != 0);
    EXPECT_EQ(spawner->pull_out.side, s.side);
    if (s.side != 0) {
      EXPECT_EQ(spawner->pull_out.vehicle.get(), w.bus);
    }
  }
}

}  // namespace
