/*
 * Checks Dashboard::ReadLamps on a bus built in an otherwise empty scene, first with only an
 * animator and a controller, then with signals added. The door is driven through the animator's
 * flag and the indicators by writing the signals' fields, so no frame has to run and each case
 * fixes its own moment in the blink.
 */
#include <gtest/gtest.h>

#include "engine/anim/animator.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/runtime.hpp"
#include "game/bus/bus_controller.hpp"
#include "game/bus/bus_signals.hpp"
#include "game/hud/dashboard.hpp"

namespace {

using engine::GameObject;
using engine::Scene;

// The lamps read the bus's doors and, where the bus carries them, its
// signals; without signals the indicator lamps stay dark.
TEST(Dashboard, LampsFollowTheDoorsAndTheSignalsAndStayDarkWithoutThem) {
  engine::Runtime rt;
  rt.register_scene("Dash", [](Scene&) {});
  Scene& s = rt.load_scene_now("Dash");
  GameObject* bus;
  engine::Animator* anim;
  {
    auto guard = s.building();
    bus = &s.create("Bus");
    anim = &bus->add_component<engine::Animator>();
    bus->add_component<BusController>().anim = anim;
  }
  EXPECT_FALSE(Dashboard::ReadLamps(nullptr).door);
  Dashboard::Lamps lamps = Dashboard::ReadLamps(bus);
  EXPECT_FALSE(lamps.door || lamps.left || lamps.right);
  // This must be the same flag name that ReadLamps asks the animator for.
  anim->set_bool("DoorOpen", true);
  EXPECT_TRUE(Dashboard::ReadLamps(bus).door);
  EXPECT_FALSE(Dashboard::ReadLamps(bus).left) << "no signals on this bus: dark";

  BusSignals* signals;
  {
    auto guard = s.building();
    signals = &bus->add_component<BusSignals>();
  }
  struct Case {
    BusSignals::Indicator indicator;
    bool hazard;
    float clock;
    bool left, right;
  };
  // The two Right cases differ only in the clock, which shows that the lamp follows the blink and
  // not just the chosen side.
  const Case cases[] = {
      {BusSignals::Indicator::Left, false, 0.1f, true, false},
      {BusSignals::Indicator::Right, false, 0.1f, false, true},
      {BusSignals::Indicator::Right, false, 0.5f, false, false},  // the dark half of a blink
      {BusSignals::Indicator::None, true, 0.1f, true, true},
      {BusSignals::Indicator::None, false, 0.1f, false, false},
  };
  // One signals object serves all the cases, so each sets all three fields; otherwise a hazard
  // left on would leak into the next.
  for (const Case& c : cases) {
    signals->indicator = c.indicator;
    signals->hazard = c.hazard;
    signals->blink_clock = c.clock;
    lamps = Dashboard::ReadLamps(bus);
    EXPECT_EQ(lamps.left, c.left) << "clock " << c.clock;
    EXPECT_EQ(lamps.right, c.right) << "clock " << c.clock;
  }
}

}  // namespace
