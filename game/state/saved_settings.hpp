#pragma once
// The player's settings, kept in the same preferences store as the saved
// progress under keys of their own (the progress keys are untouched):
// volumes, picture quality, speed units, steering sensitivity and the keys
// of every keyboard action. Unlike the progress keys, an absent setting is
// not 0 but its default (full volume, high quality, the default keys), so
// a store written before settings existed plays as it always did.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/key_bindings.hpp"
#include "engine/core/output_settings.hpp"
#include "engine/core/prefs_store.hpp"

namespace engine {
class Runtime;
}

namespace saved_settings {

// Volumes in percent, 0 to 100; absent 100.
inline constexpr const char* kMasterVolume = "MasterVolume";
inline constexpr const char* kEffectsVolume = "EffectsVolume";
inline constexpr const char* kVoicesVolume = "VoicesVolume";
inline constexpr const char* kEngineVolume = "EngineVolume";
// 0 low, 1 medium, 2 high; absent high.
inline constexpr const char* kGraphicsQuality = "GraphicsQuality";
// 0 km/h, 1 mph; absent km/h.
inline constexpr const char* kSpeedUnits = "SpeedUnits";
// Percent of the devices' steer, kMinSteering to kMaxSteering; absent 100.
inline constexpr const char* kSteeringSensitivity = "SteeringSensitivity";
inline constexpr std::int32_t kMinSteering = 50;
inline constexpr std::int32_t kMaxSteering = 200;
// A keyboard action's keys: "Key" + the action's id + the slot, 1 or 2
// ("KeyDoor1", "KeySteerLeft2"); the value is the key's code, 0 for no key;
// absent, the action's default.
inline constexpr const char* kKeyPrefix = "Key";

enum class Quality : std::int32_t { Low = 0, Medium = 1, High = 2 };
enum class SpeedUnit : std::int32_t { Kmh = 0, Mph = 1 };

struct Settings {
  std::int32_t master_volume = 100;
  std::int32_t effects_volume = 100;
  std::int32_t voices_volume = 100;
  std::int32_t engine_volume = 100;
  Quality quality = Quality::High;
  SpeedUnit speed_units = SpeedUnit::Kmh;
  std::int32_t steering_sensitivity = 100;
  bool operator==(const Settings&) const = default;
};

// The stored settings; a value out of its range (a damaged store) reads as
// the nearest one allowed, an unknown quality or unit as the default.
Settings Load(const engine::PrefsStore& prefs);
// All of them, as one write.
void Save(engine::PrefsStore& prefs, const Settings& settings);

// What each quality means for the picture.
engine::RenderQuality QualityLook(Quality quality);
const char* QualityName(Quality quality);
const char* SpeedUnitName(SpeedUnit units);
// The units the speedometer shows now.
SpeedUnit Units(const engine::PrefsStore& prefs);

// Makes the runtime and the vehicle package follow the settings: the
// loudness, the picture, the steering.
void Apply(const Settings& settings, engine::Runtime& runtime);

std::string KeyStoreKey(std::string_view action_id, int slot);
// Binds every action with stored keys to them; the others keep theirs.
void LoadKeys(const engine::PrefsStore& prefs, engine::KeyBindings& bindings);
// Every action's keys, as one write.
void SaveKeys(engine::PrefsStore& prefs, const engine::KeyBindings& bindings);

// The stored settings and keys applied to a runtime, as at the game's start.
void LoadAndApply(engine::Runtime& runtime);

}  // namespace saved_settings
