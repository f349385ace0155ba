#include "game/ads/velto_rewarded_ad.hpp"

#include <algorithm>
#include <string>

#include "engine/core/runtime.hpp"
#include "game/ads/ads_manager.hpp"
#include "game/ads/reward_keys.hpp"
#include "game/state/saved_progress.hpp"

namespace {
constexpr const char* kEarningLabel = "UserEarningText";

// The balance after the reward, read back from the store.
std::int32_t add_coins(std::int32_t coins) {
  saved_progress::AddCoins(engine::prefs(), coins);
  return engine::prefs().get_int(saved_progress::kUserEarning);
}

void activate(const engine::Ref<engine::GameObject>& object, bool active) {
  if (object) object->set_active(active);
}
}  // namespace

void VeltoRewardedAd::OnEnable() {
  scene().service<RewardPollService>().add(*this);
}

void VeltoRewardedAd::OnDisable() {
  awaitingVideo_ = false;
}

void VeltoRewardedAd::Update() {
  if (!awaitingVideo_ && scene().find("GameController") != nullptr) {
    auto& prefs = engine::prefs();
    // A result while a refuel or repair is armed is theirs to pay, where the
    // gameplay controller is there to pay it; elsewhere (the menu) the
    // reward would be lost on a full tank, so it pays coins.
    if (prefs.get_int(reward_keys::kFillFuel) == 1 || prefs.get_int(reward_keys::kRepairBus) == 1)
      return;
  }
  Poll();
}

void VeltoRewardedAd::PollOwnRequest() {
  if (awaitingVideo_ && is_active_and_enabled()) Poll();
}

bool VeltoRewardedAd::Poll() {
  auto& prefs = engine::prefs();
  const int result = prefs.get_int(reward_keys::kRewardVideo);
  if (result == reward_keys::kWatched) {
    awaitingVideo_ = false;
    prefs.set_int(reward_keys::kRewardVideo, reward_keys::kIdle);
    const std::int32_t balance = add_coins(kRewardCoins);
    engine::GameObject* label = scene().find(kEarningLabel);
    if (engine::Text* text = label ? label->get_component<engine::Text>() : nullptr)
      text->text = std::to_string(balance);
    else
      engine::warn_once("VeltoRewardedAd.UserEarningText",
                        "VeltoRewardedAd: no active UserEarningText label to refresh");
    activate(rewardDoneDialog, true);
    return true;
  }
  if (result == reward_keys::kNotShown) {
    awaitingVideo_ = false;
    prefs.set_int(reward_keys::kRewardVideo, reward_keys::kIdle);
    activate(addNotAvailableDialog, true);
    return true;
  }
  return false;
}

void VeltoRewardedAd::ShowRewardedAd() {
  if (AdsManager* ads = AdsManager::Instance()) {
    awaitingVideo_ = true;
    ads->ShowVeltoRewardedvideo();
  } else {
    // No facade in this scene: nothing can be shown, which is what the
    // not-available notice says.
    engine::warn_once("VeltoRewardedAd.facade", "VeltoRewardedAd: no advertising facade");
    awaitingVideo_ = true;
    engine::prefs().set_int(reward_keys::kRewardVideo, reward_keys::kNotShown);
  }
  engine::log("rewarded btn click");
}

void VeltoRewardedAd::Close() {
  awaitingVideo_ = false;
  activate(addNotAvailableDialog, false);
  activate(rewardDoneDialog, false);
  game_object().set_active(false);
}

void VeltoRewardedAd::OnAdCompleted() {
  const std::int32_t balance = add_coins(kRewardCoins);
  if (userEarningText) userEarningText->text = std::to_string(balance);
  activate(rewardDoneDialog, true);
}

void VeltoRewardedAd::OnAdFailed() {
  game_object().set_active(false);
}

void RewardPollService::add(VeltoRewardedAd& dialog) {
  std::erase_if(dialogs_, [](const engine::Ref<VeltoRewardedAd>& d) { return !d; });
  for (const auto& d : dialogs_)
    if (d.get() == &dialog) return;
  dialogs_.emplace_back(&dialog);
}

bool RewardPollService::awaiting_answer() const {
  for (const auto& d : dialogs_)
    if (d && d->awaiting_video() && d->is_active_and_enabled()) return true;
  return false;
}

void RewardPollService::on_input() {
  // A poll may close a dialog or open another: walk a copy.
  const auto dialogs = dialogs_;
  for (const auto& d : dialogs)
    if (d) d->PollOwnRequest();
}
