#pragma once
// The dialog that closes a finished level: an interstitial when online, the
// next level unlocked, the reward shown, a notice when a locked bus has
// become affordable, and four ways on.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio/audio.hpp"
#include "engine/core/component.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/ref.hpp"
#include "engine/ui/ui.hpp"

class GameController;

class MissionCompleteDialog : public engine::Component {
 public:
  engine::Ref<GameController> gameController;
  engine::Ref<engine::AudioSource> audioSource;
  engine::Ref<engine::Text> earningText;
  engine::Ref<engine::Text> timeText;
  engine::Ref<engine::GameObject> newBusUnlockNotification;
  // Price of bus k at index k - 1.
  std::vector<std::int32_t> busPrice;

  void OnEnable() override;
  // The completion step after the interstitial; run by name 2 s after showing.
  void missioncompleteads();
  // "Restart", "Menu", "Garage", "Next"; any other name does nothing.
  void Buttons(const std::string& name);

 private:
  void CompleteMission();
  void NextLevel();
};
