#pragma once
// The settings screen's layout, the same in the menu and in the gameplay
// scene: a modal under `parent` (inactive), with the general page and the
// keys page, one row per keyboard action the runtime knows.

#include "engine/core/game_object.hpp"
#include "engine/core/scene.hpp"

class SettingsScreen;

namespace scenes {

// The screen's root object is the returned component's; activate it to
// open the screen.
SettingsScreen& build_settings_screen(engine::Scene& scene, engine::GameObject& parent);

}  // namespace scenes
