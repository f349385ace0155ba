#pragma once
// The rewarded-video dialog: its watch button asks the facade for a rewarded
// video, and while the dialog is open it polls "rewardvdo" and pays 2000
// coins for a watched video or shows the not-available notice.
//
// In the gameplay scene the controller polls the same key for the refuel and
// repair offers. So that each offer gets what it offered:
// - after its own watch button, the result is the dialog's: it reads it at
//   the start of the frame, or in its Update when the answer came at once
//   (no video ready) during the frame's tap, and the controller leaves it
//   alone meanwhile, so the coin offer pays coins or shows its notice;
// - otherwise it leaves a result alone while "fillfuel" or "repairbus" is
//   armed, since that result belongs to the refuel or repair offer.

#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/ref.hpp"
#include "engine/core/scene.hpp"
#include "engine/ui/ui.hpp"

class VeltoRewardedAd : public engine::Component {
 public:
  static constexpr int kRewardCoins = 2000;

  engine::Ref<engine::GameObject> addNotAvailableDialog;
  engine::Ref<engine::GameObject> rewardDoneDialog;
  engine::Ref<engine::Text> userEarningText;

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

  // The watch button.
  void ShowRewardedAd();
  // The close button.
  void Close();
  // Pay or close at once, without the preferences key.
  void OnAdCompleted();
  void OnAdFailed();

  // A video asked for by this dialog has not been answered yet.
  bool awaiting_video() const { return awaitingVideo_; }
  // The start-of-frame read of a result this dialog asked for.
  void PollOwnRequest();

 private:
  // Consumes a 1 or 2 under "rewardvdo"; false when there was none.
  bool Poll();
  bool awaitingVideo_ = false;
};

// Runs the start-of-frame read of every open rewarded-video dialog, ahead of
// the UI's own input step and every Update.
class RewardPollService : public engine::SceneService {
 public:
  explicit RewardPollService(engine::Scene&) {}
  void add(VeltoRewardedAd& dialog);
  // An open dialog waits for the answer to the video it asked for: the
  // answer is that dialog's to read, not the gameplay controller's.
  bool awaiting_answer() const;
  void on_input() override;
  int order() const override { return -200; }

 private:
  std::vector<engine::Ref<VeltoRewardedAd>> dialogs_;
};
