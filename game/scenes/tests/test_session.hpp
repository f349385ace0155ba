#pragma once
// A game session on the shipped content for the scene tests: offline, the
// log kept quiet, and navmesh tiles baked afresh (never read from or written
// to the user's cache, since test processes run side by side).

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "game/scenes/session.hpp"

namespace scenes_test {

inline std::filesystem::path shipped_content() {
  const char* src = std::getenv("KERBSIDE_SOURCE_DIR");
  return std::filesystem::path(src ? src : ".") / "content";
}

inline scenes::SessionOptions test_options() {
  setenv("KERBSIDE_NAV_CACHE", "off", 1);
  scenes::SessionOptions o;
  o.content_dir = shipped_content();
  o.echo_log = false;
  o.network = scenes::NetworkMode::Offline;
  return o;
}

}  // namespace scenes_test
