/*
 * Lets the player build up a fuel order step by step, then settles it in one go. Enabling copies
 * the saved balance into earning; "Plus" and "Minus" shift coins between earning and fuelAmount
 * while tempFuel follows at 5 units per 100 coins. "Fill" hands tempFuel to the controller and
 * takes fuelAmount from the saved balance. Disabling clears the order's coins and restores normal
 * time.
 */
#include "game/dialogs/fuel_dialog_script.hpp"

#include "engine/core/runtime.hpp"
#include "engine/core/text.hpp"
#include "game/mission/game_controller.hpp"
#include "game/state/game_manager.hpp"
#include "game/state/saved_progress.hpp"

namespace {

constexpr std::int32_t kStepPrice = 100;
constexpr float kStepFuel = 5.0f;
constexpr float kMaxFuelPerVisit = 100.0f;
// Held back from the working balance; it limits buying and is never charged.
constexpr std::int32_t kReserve = 50;

void SetText(const engine::Ref<engine::Text>& label, std::string text) {
  if (engine::Text* t = label.get()) t->text = std::move(text);
}

}  // namespace

void FuelDialogScript::OnEnable() {
  tempFuel = 0.0f;
  if (engine::AudioSource* source = audioSource.get()) {
    source->loop = false;
    source->clip = fuelRefill;
  }
  earning = engine::prefs().get_int(saved_progress::kUserEarning);
  // A balance of 260 becomes 210 here; one below 50 goes negative, which simply blocks "Plus".
  if (!GameManager::Instance().fromFuelStation)
    earning = engine::saturating_add(earning, -kReserve);
  SetText(userEarningText, engine::concat("$", std::to_string(earning)));
  SetText(fuelFillingText, "0");
  engine::set_time_scale(0.01);
}

void FuelDialogScript::OnDisable() {
  earning = 0;
  fuelAmount = 0;
  engine::set_time_scale(1.0);
}

void FuelDialogScript::Buttons(const std::string& name) {
  if (name == "Plus") {
    // From 210, two steps leave 10 with fuelAmount 200 and tempFuel 10, so a third press shows
    // "Max 200". The fuel cap is reached after 20 steps, or 2000 coins.
    if (earning < kStepPrice || tempFuel >= kMaxFuelPerVisit) {
      SetText(fuelFillingText, "Max " + std::to_string(fuelAmount));
      return;
    }
    earning -= kStepPrice;
    SetText(userEarningText, engine::concat("$", std::to_string(earning)));
    fuelAmount += kStepPrice;
    tempFuel += kStepFuel;
    SetText(fuelFillingText, std::to_string(fuelAmount));
  } else if (name == "Minus") {
    if (fuelAmount < kStepPrice) return;
    earning += kStepPrice;
    SetText(userEarningText, std::to_string(earning));
    fuelAmount -= kStepPrice;
    tempFuel -= kStepFuel;
    SetText(fuelFillingText, std::to_string(fuelAmount));
  } else if (name == "Fill") {
    if (fuelAmount <= 0) {
      SetText(fuelFillingText, "Amount is too Low");
      return;
    }
    GameController* controller = gameController.get();
    if (controller == nullptr) {
      // No tank to fill: charge nothing.
      engine::warn_once("fuel dialog controller", "fuel dialog has no game controller");
      return;
    }
    engine::set_time_scale(1.0);
    if (engine::AudioSource* source = audioSource.get()) {
      source->clip = fuelRefill;
      source->play();
    }
    // Copied before the calls below because OnDisable zeroes fuelAmount; the charge must not
    // depend on when the dialog is hidden.
    const std::int32_t price = fuelAmount;
    controller->FillTank(tempFuel);
    saved_progress::AddCoins(engine::prefs(), -price);
    game_object().set_active(false);
  } else if (name == "Cancel") {
    // Normal speed comes back through OnDisable, as this branch does not set it.
    game_object().set_active(false);
    if (GameController* controller = gameController.get()) controller->FillTank(0.0f);
  } else if (name == "FreeCash") {
    if (engine::GameObject* dialog = veltoRewardedAdDialog.get()) dialog->set_active(true);
  }
}
