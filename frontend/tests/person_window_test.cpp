// A new player at the keyboard: the scripted person plays the tutorial level
// in the real window, its keys going in as key events, and finishes it from
// the hints the game shows. No automated driver touches the bus.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>

#include "engine/core/runtime.hpp"
#include "frontend/tests/game_session.hpp"
#include "frontend/window.hpp"
#include "game/scenes/game_scenes.hpp"
#include "game/scenes/session.hpp"
#include "game/state/game_manager.hpp"
#include "soak/person.hpp"

namespace {

void key_event(SDL_Keycode key, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.sym = key;
  e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
  SDL_PushEvent(&e);
}

TEST(PersonAtTheKeyboard, FinishesTheTutorialFromItsHintsAlone) {
  auto session = frontend_test::gameplay_session(0);
  ASSERT_TRUE(session);
  engine::Runtime& rt = session->runtime();

  soak::Person person(rt);
  soak::PersonKeys held;
  frontend::WindowOptions w;
  w.runtime = &rt;
  w.width = 480;
  w.height = 270;
  w.mute = true;
  w.uncapped = true;
  // Four ticks a drawn frame keeps the run short; the person's keys change
  // at most that often anyway.
  w.fixed_step = 4.0 / 60.0;
  w.frames = 60 * 240 / 4;
  // The keys tap the game's own buttons (the session's key bindings), as
  // in the program.
  w.pause_button = scenes::buttons::kFocusPause;
  w.before_tick = [&](engine::Runtime& r, int) {
    const soak::PersonKeys k = person.look();
    const std::pair<bool soak::PersonKeys::*, SDL_Keycode> keys[] = {
        {&soak::PersonKeys::up, SDLK_UP},
        {&soak::PersonKeys::down, SDLK_DOWN},
        {&soak::PersonKeys::left, SDLK_LEFT},
        {&soak::PersonKeys::right, SDLK_RIGHT},
        {&soak::PersonKeys::space, SDLK_SPACE}};
    for (const auto& [field, code] : keys)
      if (k.*field != held.*field) key_event(code, k.*field);
    if (k.door) {
      key_event(SDLK_e, true);
      key_event(SDLK_e, false);
    }
    if (!k.tap.empty()) r.input().tap(k.tap);
    held = k;
    if (person.outcome() != soak::Person::Outcome::Playing) r.application().quit();
  };
  const int rc = frontend::run_window(w);
  if (rc == frontend::kNoDisplay) GTEST_SKIP() << "no display";
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(person.outcome(), soak::Person::Outcome::Completed) << person.why();
  engine::GameObject* done =
      rt.scene() ? rt.scene()->find("TutorialCompleteDialog", true) : nullptr;
  ASSERT_TRUE(done);
  EXPECT_TRUE(done->active_in_hierarchy()) << "the tutorial's completion dialog is up";
}

}  // namespace
