/*
 * Builds the free-coins dialog under a given parent and returns the component that runs it. Its
 * two buttons call straight into that component, which is also given the two notices and, if there
 * is one, the caller's coin label.
 */
#include "game/scenes/rewarded_dialog.hpp"

#include "game/ads/velto_rewarded_ad.hpp"
#include "game/scenes/ui_kit.hpp"

namespace scenes {

VeltoRewardedAd& rewarded_dialog(engine::Scene& scene, engine::GameObject& parent,
                                 engine::Text* coin_label) {
  auto& panel = ui::modal(scene, parent, "RewardedAdDialog", "Free coins", {600, 380});
  auto& dialog = panel.parent()->add_component<VeltoRewardedAd>();
  // The 2000 here and in the notice below is only wording; a changed reward needs both texts
  // changed.
  ui::label(scene, panel, "RewardText", "Watch a video for 2000 coins.", {0, 60}, {540, 60}, 28.0f);
  ui::button(
      scene, panel, "WatchVideo", "Watch", {-110, -100}, {190, 70},
      [&dialog] { dialog.ShowRewardedAd(); }, ui::kButtonBlue);
  ui::button(
      scene, panel, "CloseRewarded", "Close", {110, -100}, {190, 70}, [&dialog] { dialog.Close(); },
      ui::kButtonGrey);
  auto& not_available = ui::dialog(scene, panel, "AdNotAvailable", "", {520, 90}, false);
  ui::label(scene, not_available, "AdNotAvailableText", "No video available right now.", {0, 0},
            {500, 60}, 26.0f);
  auto& paid = ui::dialog(scene, panel, "RewardDone", "", {520, 90}, false);
  ui::label(scene, paid, "RewardDoneText", "2000 coins added!", {0, 0}, {500, 60}, 26.0f);
  // Both notices share one spot, so they would overlap if shown together.
  not_available.get_component<engine::RectTransform>()->anchored_position = {0, -10};
  paid.get_component<engine::RectTransform>()->anchored_position = {0, -10};
  dialog.addNotAvailableDialog = &not_available;
  dialog.rewardDoneDialog = &paid;
  if (coin_label) dialog.userEarningText = coin_label;
  return dialog;
}

}  // namespace scenes
