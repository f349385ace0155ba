/*
 * Lays out the settings dialog in code and hands the finished controls to a SettingsScreen
 * component, which does the actual work. Steppers on the general page report edits through
 * Changed(), while tabs, key buttons, defaults and close all go through Buttons() with a name. In
 * return the component receives raw pointers to the steppers, labels, tab images and pages. Those
 * pointers and the callbacks' captured reference tie the widgets and the component to one
 * lifetime.
 */
#include "game/scenes/settings_setup.hpp"

#include <algorithm>
#include <string>

#include "engine/core/runtime.hpp"
#include "game/dialogs/settings_screen.hpp"
#include "game/scenes/ui_kit.hpp"

namespace scenes {

using engine::GameObject;
using engine::Scene;

namespace {

constexpr glm::vec2 kPanelSize{1100, 640};
const std::string kPercent(1, '%');

// Rows are placed from the top down by lowering y after each: volumes at 145, 87, 29 and -29,
// graphics at -87, speed units at -145, steering at -203. One more row would land at -261, on the
// Close button, whose top edge is at -252.
void build_general_page(Scene& scene, GameObject& page, SettingsScreen& screen) {
  constexpr float kRowWidth = 640.0f, kRowX = -150.0f, kTop = 145.0f, kStep = 58.0f;
  auto on_change = [&screen](int) { screen.Changed(); };
  struct Volume {
    const char* name;
    const char* caption;
    // A pointer to member, so that one loop can fill four different fields of the screen.
    engine::Ref<engine::Stepper> SettingsScreen::*field;
  };
  const Volume volumes[] = {
      {"MasterVolume", "Master volume", &SettingsScreen::master_volume},
      {"EffectsVolume", "Effects", &SettingsScreen::effects_volume},
      {"VoicesVolume", "Voices", &SettingsScreen::voices_volume},
      {"EngineVolume", "Engine", &SettingsScreen::engine_volume},
  };
  float y = kTop;
  for (const Volume& v : volumes) {
    engine::Stepper& s = ui::stepper(scene, page, v.name, v.caption, {kRowX, y}, kRowWidth);
    s.suffix = kPercent;
    s.on_change = on_change;
    screen.*v.field = &s;
    y -= kStep;
  }
  engine::Stepper& quality =
      ui::stepper(scene, page, "GraphicsQuality", "Graphics", {kRowX, y}, kRowWidth, false);
  // The range has to match the names below: 0 to 2 for three entries.
  quality.min = 0;
  quality.max = 2;
  quality.step = 1;
  quality.wrap = true;
  quality.names = {"Low", "Medium", "High"};
  quality.on_change = on_change;
  screen.quality = &quality;
  // Centred at x = 350 and 330 wide, so it ends at 515, inside the panel's half width of 550. It
  // starts empty; the screen keeps the pointer to set its text.
  auto& hint =
      ui::label(scene, page, "GraphicsQualityHint", "", {kRowX + kRowWidth * 0.5f + 180, y},
                {330, 40}, 20.0f, {0.75f, 0.8f, 0.88f, 1.0f});
  hint.align = engine::Text::Align::Left;
  screen.quality_hint = &hint;
  y -= kStep;
  engine::Stepper& units =
      ui::stepper(scene, page, "SpeedUnits", "Speed units", {kRowX, y}, kRowWidth, false);
  units.min = 0;
  units.max = 1;
  units.step = 1;
  units.wrap = true;
  units.names = {"km/h", "mph"};
  units.on_change = on_change;
  screen.speed_units = &units;
  y -= kStep;
  engine::Stepper& steering =
      ui::stepper(scene, page, "SteeringSensitivity", "Steering", {kRowX, y}, kRowWidth);
  // The limits come from saved_settings, so the row and the stored value share one range.
  steering.min = saved_settings::kMinSteering;
  steering.max = saved_settings::kMaxSteering;
  steering.step = 10;
  steering.suffix = kPercent;
  steering.on_change = on_change;
  screen.steering = &steering;
}

void build_keys_page(Scene& scene, GameObject& page, SettingsScreen& screen) {
  const auto& actions = scene.runtime().key_bindings().actions();
  auto on_key = [&screen](const std::string& n) { screen.Buttons(n); };
  // Two columns; rows closer together when there are many actions.
  const int rows = std::max<int>(1, static_cast<int>((actions.size() + 1) / 2));
  // All rows share 290 units of height: 5 rows keep the full 50, 10 rows shrink to 29. The last
  // row therefore stays above the hint at the bottom.
  const float step = std::min(50.0f, 290.0f / static_cast<float>(rows));
  const float top = 110.0f;
  const glm::vec4 kHead{0.75f, 0.8f, 0.88f, 1.0f};
  for (int column = 0; column < 2; ++column) {
    const float x0 = column == 0 ? -530.0f : 10.0f;
    // Here x is the left edge within the column, while labels are placed by their centre, hence
    // the added half width. The column number keeps the object names distinct.
    auto head = [&](const char* name, const char* caption, float x, float w) {
      auto& t = ui::label(scene, page, std::string(name) + std::to_string(column), caption,
                          {x0 + x + w * 0.5f, top + 42}, {w, 30}, 20.0f, kHead);
      t.align = engine::Text::Align::Left;
    };
    head("KeysHeadAction", "Action", 0, 190);
    // Spans both key buttons: centres 252 and 364, each 104 wide, cover 200 to 416.
    head("KeysHeadKey", "Keys", 200, 216);
    head("KeysHeadPad", "Gamepad", 426, 110);
  }
  for (std::size_t i = 0; i < actions.size(); ++i) {
    const engine::KeyAction& a = actions[i];
    // The left column fills first: with 7 actions there are 4 rows, so 0 to 3 go left and 4 to 6
    // right.
    const int column = static_cast<int>(i) / rows;
    const int row = static_cast<int>(i) % rows;
    const float x0 = column == 0 ? -530.0f : 10.0f;
    const float y = top - step * static_cast<float>(row);
    auto& label =
        ui::label(scene, page, "KeyAction" + a.id, a.label, {x0 + 95, y}, {190, 40}, 22.0f);
    label.align = engine::Text::Align::Left;
    for (int slot = 0; slot < engine::KeyAction::kSlots; ++slot) {
      // The name comes from SettingsScreen itself, so the builder and the screen agree on which
      // action and slot a button stands for.
      const std::string name = SettingsScreen::KeyButtonName(a.id, slot);
      GameObject& b = ui::named_button(scene, page, name, "", {x0 + 252 + 112 * slot, y},
                                       {104, step - 8}, on_key, ui::kButtonBlue);
      auto& caption = ui::label(scene, b, name + "Caption", "", {0, 0}, {100, step - 8}, 17.0f);
      screen.key_buttons.push_back({a.id, slot, &caption});
    }
    // A plain label, not a button: gamepad bindings are shown here but not changed.
    auto& pad = ui::label(scene, page, "KeyPad" + a.id, a.pad, {x0 + 481, y}, {110, 40}, 18.0f);
    pad.align = engine::Text::Align::Left;
  }
  ui::label(scene, page, "KeysHint",
            "Click a key, then press the new one (Escape keeps the old). A key taken from "
            "another action gives it the replaced one.",
            {-110, -215}, {860, 40}, 20.0f, kHead);
  ui::named_button(scene, page, "KeyDefaults", "Defaults", {420, -212}, {180, 50}, on_key,
                   ui::kButtonGrey);
}

}  // namespace

SettingsScreen& build_settings_screen(Scene& scene, GameObject& parent) {
  auto& panel = ui::modal(scene, parent, "SettingsScreen", "Settings", kPanelSize);
  GameObject& root = *panel.parent();
  // Switched off before the pages are filled, so the screen is complete by the time it is first
  // opened.
  root.set_active(false);
  auto& screen = root.add_component<SettingsScreen>();
  auto on_button = [&screen](const std::string& n) { screen.Buttons(n); };
  screen.general_tab =
      ui::named_button(scene, panel, "General", "General", {-130, 215}, {240, 56}, on_button)
          .get_component<engine::Image>();
  // Grey because the general page is the one shown first; this must agree with the page switched
  // off below.
  screen.keys_tab = ui::named_button(scene, panel, "Keys", "Keys", {130, 215}, {240, 56}, on_button,
                                     ui::kButtonGrey)
                        .get_component<engine::Image>();
  auto& general = ui::full(scene, panel, "GeneralPage");
  build_general_page(scene, general, screen);
  auto& keys = ui::full(scene, panel, "KeysPage");
  build_keys_page(scene, keys, screen);
  keys.set_active(false);
  screen.general_page = &general;
  screen.keys_page = &keys;
  ui::named_button(scene, panel, "CloseSettings", "Close", {0, -280}, {220, 56}, on_button);
  return screen;
}

}  // namespace scenes
