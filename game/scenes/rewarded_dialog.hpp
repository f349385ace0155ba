#pragma once
// The rewarded-video dialog both scenes offer: 2000 coins for a watched video.

#include "engine/core/game_object.hpp"
#include "engine/core/scene.hpp"
#include "engine/ui/ui.hpp"

class VeltoRewardedAd;

namespace scenes {

// Builds the dialog, hidden, under `parent`; its object (the backdrop) is
// what callers show. `coin_label` is refreshed after a reward.
VeltoRewardedAd& rewarded_dialog(engine::Scene& scene, engine::GameObject& parent,
                                 engine::Text* coin_label);

}  // namespace scenes
