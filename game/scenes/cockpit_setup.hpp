#pragma once
// The camera views of the gameplay scene: the views on the camera rig, the
// mirrors' cameras, the dashboard and mirror panels seen from the driver's
// seat, and the HUD's camera button.

#include "engine/core/game_object.hpp"
#include "engine/core/scene.hpp"

class GameController;

namespace scenes {

void build_camera_views(engine::Scene& scene, engine::GameObject& rig, engine::GameObject& hud,
                        GameController& gc);

}  // namespace scenes
