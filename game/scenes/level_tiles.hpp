#pragma once
// The level screen's tiles: each level's number, title, clock and fare (a
// moon on a night level, a rain cloud on a wet one), the padlock over a
// locked one, and the notice that says what unlocks it.

#include "engine/core/game_object.hpp"
#include "engine/core/scene.hpp"
#include "game/content/content.hpp"

class MainMenu;

namespace scenes {

void build_level_tiles(engine::Scene& scene, engine::GameObject& screen, MainMenu& menu,
                       const content::Content& content);

}  // namespace scenes
