/*
 * Swaps the driving view for the full map and nearly freezes game time, then undoes both on
 * closing.
 */
#include "game/scenery/large_map.hpp"

#include "engine/core/runtime.hpp"

namespace {
void set(const engine::Ref<engine::GameObject>& object, bool active) {
  if (object) object->set_active(active);
}
}  // namespace

// The pause dialog's own scale: timers and sequences all but stop.
constexpr double kStill = 0.0001;

void LargeMap::ShowMapButton() {
  // Saves the scale only on the first call; a repeat while open would store kStill and leave the
  // game frozen after closing.
  if (!open_) {
    scale_before_ = engine::time_scale();
    open_ = true;
  }
  engine::set_time_scale(kStill);
  set(map, true);
  set(closeMapButton, true);
  set(mainCamera, false);
  set(mapParts, false);
}

void LargeMap::CloseMapButton() {
  // Closing a map that is not open leaves the time scale alone.
  if (open_) engine::set_time_scale(scale_before_);
  open_ = false;
  set(map, false);
  set(mainCamera, true);
  set(mapParts, true);
  set(closeMapButton, false);
}

void LargeMap::LateUpdate() {
  if (open_ && engine::input().back_key_down()) CloseMapButton();
}
