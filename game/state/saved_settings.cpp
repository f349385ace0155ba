/*
 * Carries the player's choices between the preferences store, a plain Settings value and the
 * running game. LoadAndApply reads the store, with odd values brought into range, and Apply turns
 * the percentages into factors for the sound mix and the steering and picks the picture's look;
 * key bindings take a path of their own. Speed units are not part of Apply: Units reads them from
 * the store.
 */
#include "game/state/saved_settings.hpp"

#include <algorithm>
#include <vector>

#include "engine/core/runtime.hpp"
#include "packages/vehicle/controls.hpp"

namespace saved_settings {

namespace {
std::int32_t read(const engine::PrefsStore& prefs, const char* key, std::int32_t fallback,
                  std::int32_t lo, std::int32_t hi) {
  // Presence is tested first because a stored 0 is a real choice, such as a muted volume, and must
  // not turn into the default.
  if (!prefs.has_key(key)) return fallback;
  return std::clamp(prefs.get_int(key), lo, hi);
}
float share(std::int32_t percent) {
  return static_cast<float>(percent) / 100.0f;
}
}  // namespace

Settings Load(const engine::PrefsStore& prefs) {
  Settings s;
  s.master_volume = read(prefs, kMasterVolume, 100, 0, 100);
  s.effects_volume = read(prefs, kEffectsVolume, 100, 0, 100);
  s.voices_volume = read(prefs, kVoicesVolume, 100, 0, 100);
  s.engine_volume = read(prefs, kEngineVolume, 100, 0, 100);
  const std::int32_t quality =
      prefs.has_key(kGraphicsQuality) ? prefs.get_int(kGraphicsQuality) : 2;
  // Not clamped like the volumes: 7 and -1 name no quality, so both give High, where clamping
  // would turn -1 into Low.
  s.quality = quality >= 0 && quality <= 2 ? static_cast<Quality>(quality) : Quality::High;
  s.speed_units = Units(prefs);
  s.steering_sensitivity = read(prefs, kSteeringSensitivity, 100, kMinSteering, kMaxSteering);
  return s;
}

void Save(engine::PrefsStore& prefs, const Settings& s) {
  const engine::PrefsWrite writes[] = {
      {kMasterVolume, s.master_volume},
      {kEffectsVolume, s.effects_volume},
      {kVoicesVolume, s.voices_volume},
      {kEngineVolume, s.engine_volume},
      {kGraphicsQuality, static_cast<std::int32_t>(s.quality)},
      {kSpeedUnits, static_cast<std::int32_t>(s.speed_units)},
      {kSteeringSensitivity, s.steering_sensitivity},
  };
  prefs.set_ints(writes);
}

engine::RenderQuality QualityLook(Quality quality) {
  switch (quality) {
    case Quality::Low:
      return {false, 180.0f, 0.6f};
    case Quality::Medium:
      return {true, 300.0f, 0.8f};
    // High leaves the switch, so the return below also serves a value outside the enum.
    case Quality::High:
      break;
  }
  return {true, 0.0f, 1.0f};
}

const char* QualityName(Quality quality) {
  switch (quality) {
    case Quality::Low:
      return "Low";
    case Quality::Medium:
      return "Medium";
    case Quality::High:
      break;
  }
  return "High";
}

const char* SpeedUnitName(SpeedUnit units) {
  return units == SpeedUnit::Mph ? "mph" : "km/h";
}

SpeedUnit Units(const engine::PrefsStore& prefs) {
  return prefs.get_int(kSpeedUnits) == 1 ? SpeedUnit::Mph : SpeedUnit::Kmh;
}

void Apply(const Settings& s, engine::Runtime& runtime) {
  engine::AudioMix& mix = runtime.audio_mix();
  mix.master = share(s.master_volume);
  mix.effects = share(s.effects_volume);
  mix.voices = share(s.voices_volume);
  mix.engine = share(s.engine_volume);
  runtime.render_quality() = QualityLook(s.quality);
  // This one is shared by the whole process and does not belong to the runtime, so it outlasts it.
  // 150 percent becomes 1.5.
  vehicle::ControlsSettings::instance().steering_sensitivity = share(s.steering_sensitivity);
}

std::string KeyStoreKey(std::string_view action_id, int slot) {
  // Slots count from 0 in code and from 1 in the store: "Door" with slot 1 gives "KeyDoor2".
  return kKeyPrefix + std::string(action_id) + std::to_string(slot + 1);
}

void LoadKeys(const engine::PrefsStore& prefs, engine::KeyBindings& bindings) {
  // Stored keys are bound one by one: a key stored for two actions (a
  // damaged store) ends on the later one, as a rebinding would leave it.
  std::vector<std::string> ids;
  // The ids are copied first because bind changes the bindings, and the loop below must not walk
  // them meanwhile.
  for (const engine::KeyAction& a : bindings.actions()) ids.push_back(a.id);
  for (const std::string& id : ids)
    for (int slot = 0; slot < engine::KeyAction::kSlots; ++slot) {
      const std::string key = KeyStoreKey(id, slot);
      if (prefs.has_key(key)) bindings.bind(id, slot, prefs.get_int(key));
    }
}

void SaveKeys(engine::PrefsStore& prefs, const engine::KeyBindings& bindings) {
  std::vector<std::string> keys;
  std::vector<std::int32_t> values;
  for (const engine::KeyAction& a : bindings.actions())
    for (int slot = 0; slot < engine::KeyAction::kSlots; ++slot) {
      keys.push_back(KeyStoreKey(a.id, slot));
      // An empty slot is written too, so LoadKeys finds its key present and empties the slot
      // instead of leaving the default there.
      values.push_back(a.keys[static_cast<std::size_t>(slot)]);
    }
  std::vector<engine::PrefsWrite> writes;
  // By now keys has stopped growing, so its strings stay put while the writes made from them are
  // in use.
  for (std::size_t i = 0; i < keys.size(); ++i) writes.push_back({keys[i], values[i]});
  prefs.set_ints(writes);
}

void LoadAndApply(engine::Runtime& runtime) {
  Apply(Load(runtime.prefs()), runtime);
  LoadKeys(runtime.prefs(), runtime.key_bindings());
}

}  // namespace saved_settings
