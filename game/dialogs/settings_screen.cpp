/*
 * Connects the settings widgets to the preferences store, the running engine and the key bindings.
 * Enabling loads the stored values into the steppers; after a change, Changed reads them all back
 * through Shown, then saves and applies the result. Key rebinding takes several frames: Buttons
 * starts a capture, and Update notices through the bindings' revision number that something
 * changed, saves a finished capture and redraws the captions. RefreshKeys records the revision and
 * capture state that Update compares against next time.
 */
#include "game/dialogs/settings_screen.hpp"

#include <cstdio>

#include "engine/core/game_object.hpp"
#include "engine/core/runtime.hpp"

namespace {
const glm::vec4 kTabOn{0.95f, 0.62f, 0.1f, 1.0f};
const glm::vec4 kTabOff{0.4f, 0.44f, 0.5f, 1.0f};

// A look with shadows, a draw distance of 300 and a scale of 0.75 gives "shadows, 300 m, 75%
// pixels"; a distance of zero or less keeps the text "full distance".
std::string QualityHint(saved_settings::Quality q) {
  const engine::RenderQuality look = saved_settings::QualityLook(q);
  char distance[32] = "full distance";
  if (look.draw_distance > 0.0f)
    std::snprintf(distance, sizeof distance, "%.0f m", look.draw_distance);
  char line[96];
  std::snprintf(line, sizeof line, "%s, %s, %.0f%% pixels", look.shadows ? "shadows" : "no shadows",
                distance, look.resolution_scale * 100.0f);
  return line;
}

// A missing stepper yields the fallback, which Shown takes from a default-constructed Settings.
int Value(const engine::Ref<engine::Stepper>& s, int fallback) {
  const engine::Stepper* stepper = s.get();
  return stepper ? stepper->value() : fallback;
}

void Set(const engine::Ref<engine::Stepper>& s, int value) {
  if (engine::Stepper* stepper = s.get()) stepper->set_value(value);
}
}  // namespace

// Doubles as the button's name and the preference key, so Buttons can match a click by rebuilding
// the name from action and slot.
std::string SettingsScreen::KeyButtonName(const std::string& action, int slot) {
  return saved_settings::KeyStoreKey(action, slot);
}

void SettingsScreen::OnEnable() {
  const saved_settings::Settings s = saved_settings::Load(engine::prefs());
  Set(master_volume, s.master_volume);
  Set(effects_volume, s.effects_volume);
  Set(voices_volume, s.voices_volume);
  Set(engine_volume, s.engine_volume);
  Set(quality, static_cast<int>(s.quality));
  Set(speed_units, static_cast<int>(s.speed_units));
  Set(steering, s.steering_sensitivity);
  if (engine::Text* t = quality_hint.get()) t->text = QualityHint(s.quality);
  ShowPage(false);
  seen_revision_ = ~std::uint64_t{0};
  RefreshKeys();
}

void SettingsScreen::OnDisable() {
  // The screen may be disabled when no runtime exists, so this is checked before reaching for the
  // bindings.
  if (engine::Runtime::exists()) engine::runtime().key_bindings().cancel_capture();
}

saved_settings::Settings SettingsScreen::Shown() const {
  saved_settings::Settings s;
  s.master_volume = Value(master_volume, s.master_volume);
  s.effects_volume = Value(effects_volume, s.effects_volume);
  s.voices_volume = Value(voices_volume, s.voices_volume);
  s.engine_volume = Value(engine_volume, s.engine_volume);
  const int q = Value(quality, static_cast<int>(s.quality));
  s.quality = static_cast<saved_settings::Quality>(q);
  s.speed_units =
      Value(speed_units, 0) == 1 ? saved_settings::SpeedUnit::Mph : saved_settings::SpeedUnit::Kmh;
  s.steering_sensitivity = Value(steering, s.steering_sensitivity);
  return s;
}

void SettingsScreen::Changed() {
  const saved_settings::Settings s = Shown();
  saved_settings::Save(engine::prefs(), s);
  saved_settings::Apply(s, engine::runtime());
  if (engine::Text* t = quality_hint.get()) t->text = QualityHint(s.quality);
}

void SettingsScreen::Update() {
  engine::KeyBindings& bindings = engine::runtime().key_bindings();
  // The revision check keeps idle frames cheap. The save below must come before RefreshKeys, which
  // overwrites was_capturing_.
  if (bindings.revision() == seen_revision_) return;
  // A capture that ended (a key pressed, or Escape) is what the player chose.
  if (was_capturing_ && !bindings.capturing()) saved_settings::SaveKeys(engine::prefs(), bindings);
  RefreshKeys();
}

void SettingsScreen::RefreshKeys() {
  const engine::KeyBindings& bindings = engine::runtime().key_bindings();
  seen_revision_ = bindings.revision();
  was_capturing_ = bindings.capturing();
  for (const KeyButton& b : key_buttons) {
    // The slot indexes the action's keys directly, so each KeyButton must carry a slot that exists
    // there.
    engine::Text* t = b.caption.get();
    const engine::KeyAction* a = bindings.find(b.action);
    if (!t || !a) continue;
    // An empty slot shows a dash, so it reads as a key to set.
    std::string shown = bindings.capturing(b.action, b.slot)
                            ? std::string("Press a key")
                            : bindings.key_name(a->keys[static_cast<std::size_t>(b.slot)]);
    t->text = shown.empty() ? std::string(1, '-') : std::move(shown);
  }
}

void SettingsScreen::ShowPage(bool keys) {
  if (engine::GameObject* g = general_page.get()) g->set_active(!keys);
  if (engine::GameObject* k = keys_page.get()) k->set_active(keys);
  if (engine::Image* i = general_tab.get()) i->color = keys ? kTabOff : kTabOn;
  if (engine::Image* i = keys_tab.get()) i->color = keys ? kTabOn : kTabOff;
  // Leaving the keys page drops a pending capture; otherwise the next key press would rebind an
  // action whose button is hidden.
  if (!keys) engine::runtime().key_bindings().cancel_capture();
}

void SettingsScreen::Buttons(const std::string& name) {
  engine::KeyBindings& bindings = engine::runtime().key_bindings();
  if (name == "General") {
    ShowPage(false);
  } else if (name == "Keys") {
    ShowPage(true);
  } else if (name == "KeyDefaults") {
    // The capture is cancelled first so that a later key press cannot alter the restored defaults.
    // Saving happens here because RefreshKeys clears was_capturing_ and marks the revision as
    // seen, leaving Update nothing to save.
    bindings.cancel_capture();
    bindings.reset_to_defaults();
    saved_settings::SaveKeys(engine::prefs(), bindings);
    RefreshKeys();
  } else if (name == "CloseSettings") {
    game_object().set_active(false);
  } else {
    for (const KeyButton& b : key_buttons)
      if (KeyButtonName(b.action, b.slot) == name) {
        // A second click on the waiting button gives up, as Escape does.
        if (bindings.capturing(b.action, b.slot))
          bindings.cancel_capture();
        else
          bindings.begin_capture(b.action, b.slot);
        RefreshKeys();
        return;
      }
  }
}
