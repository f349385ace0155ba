// A key rebound on the settings screen drives the bus: the screen waits
// for a key, the device input hands it the next key pressed as the window
// does, the store keeps it, and holding the new key drives the bus in the
// real gameplay scene while the old one no longer does.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "engine/core/runtime.hpp"
#include "engine/ui/ui.hpp"
#include "frontend/device_input.hpp"
#include "frontend/tests/game_session.hpp"
#include "frontend/window.hpp"
#include "game/mission/game_controller.hpp"
#include "game/scenes/game_scenes.hpp"
#include "game/scenes/session.hpp"
#include "game/state/game_manager.hpp"
#include "game/state/saved_settings.hpp"
#include "packages/vehicle/vehicle_controller.hpp"

namespace {

float bus_speed(engine::Runtime& rt) {
  const auto* gc = rt.scene() ? rt.scene()->find_component<GameController>() : nullptr;
  const engine::GameObject* bus = gc ? gc->bus.get() : nullptr;
  const auto* v = bus ? bus->get_component<vehicle::VehicleController>() : nullptr;
  return v ? v->forward_speed() : 0.0f;
}

// Holds `key` for `seconds` of play and returns the bus's speed at the end.
float hold(engine::Runtime& rt, frontend::DeviceInput& devices, SDL_Keycode key, double seconds) {
  devices.key(key, true, rt.key_bindings());
  for (int tick = 0; tick < static_cast<int>(seconds * 60.0); ++tick) {
    devices.feed(1.0 / 60.0, rt.input(), std::nullopt);
    rt.step(1.0 / 60.0);
  }
  devices.key(key, false, rt.key_bindings());
  return bus_speed(rt);
}

void settle(engine::Runtime& rt, frontend::DeviceInput& devices, double seconds) {
  for (int tick = 0; tick < static_cast<int>(seconds * 60.0); ++tick) {
    devices.feed(1.0 / 60.0, rt.input(), std::nullopt);
    rt.step(1.0 / 60.0);
  }
}

TEST(Rebinding, AKeyReboundOnTheSettingsScreenDrivesTheBus) {
  auto session = frontend_test::gameplay_session(1);
  ASSERT_TRUE(session);
  engine::Runtime& rt = session->runtime();
  frontend::WindowOptions options;
  options.runtime = &rt;
  frontend::DeviceInput devices(options);
  rt.step(1.0 / 60.0);
  rt.input().tap("ObjectiveOk");
  settle(rt, devices, 0.5);
  ASSERT_NE(rt.scene()->find("SettingsScreen", true), nullptr);

  // The settings screen, its keys page, the accelerator's first key.
  rt.scene()->find("SettingsScreen", true)->set_active(true);
  rt.input().tap("Keys");
  rt.step(1.0 / 60.0);
  rt.input().tap("KeyAccelerate1");
  rt.step(1.0 / 60.0);
  ASSERT_TRUE(rt.key_bindings().capturing("Accelerate", 0));
  // What the window does with the next key pressed while a key is wanted.
  rt.key_bindings().capture(SDLK_k);
  rt.step(1.0 / 60.0);
  EXPECT_EQ(rt.prefs().get_int(saved_settings::KeyStoreKey("Accelerate", 0)), SDLK_k);
  const engine::Text* caption =
      rt.scene()->find("KeyAccelerate1Caption")->get_component<engine::Text>();
  EXPECT_EQ(caption->text, "K");
  rt.input().tap("CloseSettings");
  settle(rt, devices, 0.5);

  // The old key is let go by the table: held, it moves nothing.
  EXPECT_LT(hold(rt, devices, SDLK_UP, 2.0), 0.5f);
  EXPECT_GT(hold(rt, devices, SDLK_k, 3.0), 3.0f) << "the new key drives the bus";
}

}  // namespace
