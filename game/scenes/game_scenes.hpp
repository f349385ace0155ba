#pragma once
// The game's scenes and templates, assembled from the content:
//   "NewMenu" (also registered as "MainMenu"): the menu with garage and
//   level selection; "GamePlay": the city, the fifteen level routes, the HUD
//   and the dialogs; "Buses/KivBus1" .. "Buses/KivBus6" and
//   "Stops/StopA" ... : the bus and stop templates.

#include <memory>

#include "engine/core/runtime.hpp"
#include "game/content/content.hpp"

namespace scenes {

inline constexpr const char* kMenuScene = "NewMenu";
inline constexpr const char* kMenuAlias = "MainMenu";
inline constexpr const char* kGameplayScene = "GamePlay";

// The HUD buttons the keys and pad buttons tap, and the one the window
// taps when it loses the focus during play.
namespace buttons {
inline constexpr const char* kDoor = "OpenDoor";
inline constexpr const char* kHeadLights = "HeadLights";
inline constexpr const char* kCamera = "CameraButton";
inline constexpr const char* kFocusPause = "FocusPause";
}  // namespace buttons
// The input key the pause follows (P by default).
inline constexpr const char* kPauseKey = "pause";
// The input keys the bus's signals follow: a press moves the indicator
// stalk or toggles the hazard lights; the horn sounds while its key is held.
namespace keys {
inline constexpr const char* kIndicatorLeft = "indicator_left";
inline constexpr const char* kIndicatorRight = "indicator_right";
inline constexpr const char* kHazard = "hazard";
inline constexpr const char* kHorn = "horn";
}  // namespace keys

// The sound clips the scenes use, by the names the front end plays.
namespace clips {
inline constexpr const char* kClick = "click";
inline constexpr const char* kBack = "back";
inline constexpr const char* kUnlockBus = "unlock_bus";
inline constexpr const char* kDoorsOpen = "doors_open";
inline constexpr const char* kDoorsClose = "doors_close";
inline constexpr const char* kFuelWarning = "fuel_warning";
inline constexpr const char* kFuelEmpty = "fuel_empty";
inline constexpr const char* kFuelRefill = "fuel_refill";
inline constexpr const char* kMissionComplete = "mission_complete";
inline constexpr const char* kHorn = "horn";  // loops while the horn is held
// "male_voice_1" .. "male_voice_5", "female_voice_1" .. "female_voice_5"
}  // namespace clips

// The game's own keyboard actions, added to the engine's driving ones. One
// line each in game_scenes.cpp (id, label, what it does, default keys, the
// pad's button); the settings screen lists and rebinds every one, and the
// saved settings keep them.
void add_key_actions(engine::KeyBindings& bindings);

// Registers every scene and template with the runtime (and the game's key
// actions). The builders share
// the content, which lives as long as they do.
void register_game(engine::Runtime& runtime, std::shared_ptr<const content::Content> content);

void build_menu_scene(engine::Scene& scene, const content::Content& content);
void build_gameplay_scene(engine::Scene& scene, const content::Content& content);

}  // namespace scenes
