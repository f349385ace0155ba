#include "game/scenery/under_water.hpp"

#include "engine/core/runtime.hpp"

namespace {
void set(const engine::Ref<engine::GameObject>& object, bool active) {
  if (object) object->set_active(active);
}
}  // namespace

engine::Camera* UnderWater::MainCamera() const {
  for (engine::Camera* c : scene().find_components<engine::Camera>())
    if (c->is_main && c->enabled()) return c;
  return nullptr;
}

void UnderWater::Start() {
  if (engine::Camera* cam = MainCamera()) cam->background = {0.0f, 0.4f, 0.7f, 1.0f};
}

void UnderWater::Update() {
  const float h = game_object().position().y;
  const float level = static_cast<float>(underwaterLevel);
  // The camera is looked up only when the look switches: a scene-wide search
  // every frame costs more than the rest of the frame's game code.
  if (h < level && justOnce) {
    engine::Camera* cam = MainCamera();
    set(outWaterEnvoirnment, false);
    set(underWaterEnvoirnment, true);
    if (cam) {
      cam->clear = engine::CameraClear::SolidColor;
      cam->far_clip = kUnderwaterFarClip;
    }
    justOnce = false;
    justOnce2 = true;
  } else if (h >= level && justOnce2) {
    engine::Camera* cam = MainCamera();
    set(outWaterEnvoirnment, true);
    set(underWaterEnvoirnment, false);
    justOnce = true;
    justOnce2 = false;
    if (cam) {
      cam->clear = engine::CameraClear::Skybox;
      cam->far_clip = kAboveWaterFarClip;
    }
  }
}
