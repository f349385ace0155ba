#pragma once
// The shipped game, offline and seeded, for the tests that play it in the
// real window: one session opened and started, its gameplay scene loaded
// for the given level (0 is the tutorial).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "game/scenes/game_scenes.hpp"
#include "game/scenes/session.hpp"
#include "game/state/game_manager.hpp"

namespace frontend_test {

inline std::unique_ptr<scenes::Session> gameplay_session(int level) {
  setenv("KERBSIDE_NAV_CACHE", "off", 1);
  scenes::reset_process_state();
  scenes::SessionOptions o;
  const char* src = std::getenv("KERBSIDE_SOURCE_DIR");
  o.content_dir = std::filesystem::path(src ? src : ".") / "content";
  o.echo_log = false;
  o.network = scenes::NetworkMode::Offline;
  o.seed = 3;
  std::string error;
  auto session = scenes::Session::open(o, &error);
  EXPECT_TRUE(session) << error;
  if (!session) return session;
  session->start();
  GameManager::Instance().SelectLevel(level);
  session->runtime().load_scene(scenes::kGameplayScene);
  return session;
}

}  // namespace frontend_test
