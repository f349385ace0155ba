#pragma once
// The fuel station's purchase dialog: 5 fuel units for 100 coins a step, up
// to 100 units a visit. It works on a copy of the balance (less a 50-coin
// reserve) and charges the saved balance only on "Fill". The game runs at a
// hundredth of its speed while it is open.

#include <cstdint>
#include <string>

#include "engine/audio/audio.hpp"
#include "engine/core/component.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/ref.hpp"
#include "engine/ui/ui.hpp"

class GameController;

class FuelDialogScript : public engine::Component {
 public:
  engine::Ref<engine::Text> userEarningText;
  engine::Ref<engine::Text> fuelFillingText;
  std::int32_t earning = 0;
  std::int32_t fuelAmount = 0;
  engine::Ref<engine::AudioSource> audioSource;
  engine::AudioClip fuelRefill;
  float tempFuel = 0.0f;
  engine::Ref<engine::GameObject> veltoRewardedAdDialog;
  engine::Ref<GameController> gameController;

  void OnEnable() override;
  void OnDisable() override;
  // "Plus", "Minus", "Fill", "Cancel", "FreeCash"; any other name does nothing.
  void Buttons(const std::string& name);
};
