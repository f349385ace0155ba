#pragma once
// The passengers' verdict in the scenes: the watcher that counts what riders
// mind while the bus drives, the stars and line on the dialogs that close a
// level, and the best stars on the level screen's tiles.

#include <string>

#include "engine/core/game_object.hpp"
#include "engine/core/scene.hpp"
#include "game/content/content.hpp"

class GameController;

namespace scenes {

// After the dialogs are built: the watcher, fed the crossings with lights,
// and a verdict on the mission complete and tutorial complete dialogs.
void build_ride_verdict(engine::Scene& scene, const content::Content& content, GameController& gc);

// A level tile's best stars, in its top right corner ("<prefix>Stars").
void build_tile_stars(engine::Scene& scene, engine::GameObject& tile, const std::string& prefix,
                      int level);

}  // namespace scenes
