#pragma once
// The menu scene's controller: start-up (coin floor, first run), the main
// screen, the garage, the level selection, the fade-through-black between
// them, the loading screen, the exit dialog, the outbound links and the
// free-coins offer. Every public method is a button handler; the private
// steps run directly or are scheduled by name.

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/audio/audio.hpp"
#include "engine/core/component.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/ref.hpp"
#include "engine/ui/ui.hpp"

class MainMenu : public engine::Component {
 public:
  engine::Ref<engine::GameObject> level_selection;
  engine::Ref<engine::GameObject> bus_selection;
  engine::Ref<engine::GameObject> buy_bus_button;
  engine::Ref<engine::GameObject> black_image;
  engine::Ref<engine::GameObject> menu_buttons;
  // Garage entries by garage index; each entry's name is its bus key.
  std::vector<engine::Ref<engine::GameObject>> menu_buses;
  // Level buttons by 0-based level index, each with a "Locked" child.
  std::vector<engine::Ref<engine::GameObject>> game_levels;
  engine::Ref<engine::GameObject> locked_label;
  engine::Ref<engine::GameObject> select_bus_button;
  engine::Ref<engine::GameObject> loading_screen;
  engine::Ref<engine::GameObject> exit_dialog;
  engine::Ref<engine::Text> earning_text;
  engine::Ref<engine::Text> bus_prize_text;
  engine::Ref<engine::GameObject> exitBackground;
  // Prices in coins by garage index.
  std::vector<std::int32_t> bus_prizes;
  engine::Ref<engine::AudioSource> audio_source;
  engine::Ref<engine::GameObject> mainBackGround;
  engine::AudioClip defualtClip;
  engine::AudioClip backClip;
  engine::AudioClip unlockBusClip;
  engine::Ref<engine::GameObject> veltoRewadedAdDialog;
  engine::Ref<engine::GameObject> inSufficientCashDialog;
  // Screens over the menu that the back key closes before anything else
  // (the settings screen).
  std::vector<engine::Ref<engine::GameObject>> over;

  void Start() override;
  void Update() override;

  // Main screen, garage and level screen navigation.
  void PlayGameButton();
  void BackToMainScreen();
  void BackToBusSelection();
  void LoadGame();
  // Exit dialog.
  void NoExitButton();
  void YesExitButton();
  // Outbound links.
  void RateUsButton();
  void MoreApps();
  void PrivacyPolicy();
  void FreeCashButton();
  // Garage.
  void NextBus();
  void LastBus();
  void BuyBusButton();
  void SelectBusButton();
  // Level selection: each level button passes its 0-based index.
  void LevelSelection(int level_number);

  // First-run initialisation of the saved progress; run by the start-up.
  void IsRunningFirstTime();

 private:
  void SetBlackScreen();
  void ShowBusSelection();
  void NowShowBus();
  void ShowLevelSelection();
  void SetMainScreen();
  void SetBackBusSelection();
  void LoadGamePlayScene();
  void SetNoExitButton();
  void IsForGrage();
  void ShowUnlockedLevels();
  void IsLocked();

  // Darken, run `step` by name while the screen is black, brighten again.
  void FadeThroughBlack(const char* step_name, void (MainMenu::*step)());
  void PlayClip(const engine::AudioClip& clip);
  void ShowEarning();
  // The garage entry at bus_index, or null when the scene has none there.
  engine::GameObject* CurrentBus() const;
  // The saved lock state of the bus at bus_index (0 when the entry is missing).
  std::int32_t CurrentBusKey() const;
  std::optional<std::int32_t> CurrentPrice() const;

  std::int32_t bus_index = 0;
  engine::Ref<engine::GameObject> lastSelectedObj;
};
