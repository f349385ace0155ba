/*
 * Runs the end of a won level as soon as the dialog object is activated. OnEnable either completes
 * the mission at once or, when online, asks for an interstitial and leaves completion to a
 * callback two seconds later, so both paths meet in CompleteMission. That step takes the mission
 * number, reward and time from the shared GameManager, and the coins and bus locks from the saved
 * prefs. Buttons then leaves the scene or lets NextLevel swap the level objects in place.
 */
#include "game/dialogs/mission_complete_dialog.hpp"

#include "engine/core/runtime.hpp"
#include "game/ads/ads_manager.hpp"
#include "game/mission/game_controller.hpp"
#include "game/state/game_manager.hpp"
#include "game/state/saved_progress.hpp"

namespace {

void SetActive(const engine::Ref<engine::GameObject>& object, bool active) {
  if (engine::GameObject* o = object.get()) o->set_active(active);
}

}  // namespace

void MissionCompleteDialog::OnEnable() {
  if (engine::application().online()) {
    if (AdsManager* ads = AdsManager::Instance()) {
      ads->ShowInterstitial();
    } else {
      engine::warn_once("complete dialog ads", "mission complete: no advertising facade");
    }
    if (GameController* controller = gameController.get()) SetActive(controller->adspanel, true);
    // Unlocking and filling in the texts wait for this callback; the return below keeps
    // CompleteMission from also running now.
    schedule("missioncompleteads", 2.0, [this] { missioncompleteads(); });
    return;
  }
  CompleteMission();
}

void MissionCompleteDialog::missioncompleteads() {
  if (GameController* controller = gameController.get()) SetActive(controller->adspanel, false);
  CompleteMission();
}

void MissionCompleteDialog::CompleteMission() {
  GameManager& game = GameManager::Instance();
  engine::PrefsStore& prefs = engine::prefs();
  engine::log("mission complete--");

  saved_progress::UnlockAfter(prefs, game.mission_no);

  if (engine::Text* t = earningText.get()) t->text = std::to_string(game.mission_reward);
  if (engine::Text* t = timeText.get()) t->text = game.mission_end_time;
  if (engine::AudioSource* source = audioSource.get()) source->play();

  // Tell the player as soon as any locked bus costs less than the balance.
  const std::int32_t coins = prefs.get_int(saved_progress::kUserEarning);
  for (int k = 1; k <= saved_progress::kBusCount; ++k) {
    if (prefs.get_int(saved_progress::BusName(k - 1)) != 1) continue;
    if (k - 1 >= static_cast<int>(busPrice.size())) {
      engine::warn_once("bus price " + std::to_string(k),
                        "mission complete dialog has no price for bus " + std::to_string(k));
      continue;
    }
    // The price must be strictly below the balance. The break matters: with 2000 coins and locked
    // buses at 1000 and 3000, the first shows the notice and going on to the second would hide it
    // again. With no locked bus the notice stays as it was.
    if (busPrice[k - 1] < coins) {
      SetActive(newBusUnlockNotification, true);
      break;
    }
    SetActive(newBusUnlockNotification, false);
  }
}

void MissionCompleteDialog::Buttons(const std::string& name) {
  if (name == "Restart") {
    if (GameController* controller = gameController.get()) controller->isMissionComplete = false;
    engine::load_scene("GamePlay");
  } else if (name == "Menu") {
    engine::load_scene("NewMenu");
  } else if (name == "Garage") {
    GameManager::Instance().isForGarage = true;
    engine::load_scene("NewMenu");
  } else if (name == "Next") {
    NextLevel();
  }
}

void MissionCompleteDialog::NextLevel() {
  GameManager& game = GameManager::Instance();
  GameController* controller = gameController.get();
  if (controller == nullptr) {
    engine::warn_once("complete dialog controller", "mission complete dialog has no controller");
    return;
  }
  const auto level_count = static_cast<std::int32_t>(controller->levels.size());
  const std::int32_t next = game.mission_no + 1;
  // mission_no counts from 0: with 15 levels, 14 gives next 15 and ends here, before any state has
  // changed.
  if (next >= game.totalMissions || next >= level_count || next < 0) {
    // There is no level after the last one: the run is over, back to the menu.
    engine::load_scene("NewMenu");
    return;
  }
  for (const auto& stop : game.bus_stops)
    if (engine::GameObject* s = stop.get()) engine::destroy(*s);
  game.bus_stops.clear();
  // A mission_no of -1 passes the check above with next 0, so the old index needs its own range
  // test.
  if (game.mission_no >= 0 && game.mission_no < level_count)
    SetActive(controller->levels[game.mission_no], false);
  game.mission_no = next;
  SetActive(controller->levels[next], true);
  controller->isMissionComplete = false;
  // Hiding the dialog is what lets the next completion activate it again and so rerun OnEnable.
  game_object().set_active(false);
  controller->SetMissionState();
}
