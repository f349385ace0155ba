#pragma once
// The settings screen, opened from the menu and from the pause dialog: the
// volumes, the picture quality, the speed units and the steering
// sensitivity on one page, every keyboard action's keys (with the
// gamepad's button beside them) on the other. Every change is saved in the
// preferences store and applied at once; the next start loads them again.
// The controls dialog's steering choice stays the controls dialog's.

#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"
#include "engine/ui/stepper.hpp"
#include "engine/ui/ui.hpp"
#include "game/state/saved_settings.hpp"

class SettingsScreen : public engine::Component {
 public:
  engine::Ref<engine::Stepper> master_volume, effects_volume, voices_volume, engine_volume;
  engine::Ref<engine::Stepper> quality, speed_units, steering;
  // What the chosen quality means, beside it.
  engine::Ref<engine::Text> quality_hint;
  engine::Ref<engine::GameObject> general_page, keys_page;
  // The page buttons, coloured to show which page is up.
  engine::Ref<engine::Image> general_tab, keys_tab;

  // One button per action and slot, named KeyButtonName(id, slot).
  struct KeyButton {
    std::string action;
    int slot = 0;
    engine::Ref<engine::Text> caption;
  };
  std::vector<KeyButton> key_buttons;

  static std::string KeyButtonName(const std::string& action, int slot);

  // Shows the stored settings on the general page.
  void OnEnable() override;
  // A key still waiting to be pressed keeps its old binding.
  void OnDisable() override;
  // Key captions follow the bindings; a finished rebinding is saved.
  void Update() override;

  // "General", "Keys", "KeyDefaults", "CloseSettings", or a key button's name
  // (waits for the next key press); any other name does nothing.
  void Buttons(const std::string& name);
  // A stepper moved: save and apply everything on the general page.
  void Changed();
  // What the steppers show now.
  saved_settings::Settings Shown() const;

 private:
  void ShowPage(bool keys);
  void RefreshKeys();
  std::uint64_t seen_revision_ = ~std::uint64_t{0};
  bool was_capturing_ = false;
};
