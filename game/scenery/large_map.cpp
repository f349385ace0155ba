/*
 * Shows or hides four scene objects as a group, so the full map replaces the camera view, skipping
 * any unset reference.
 */
#include "game/scenery/large_map.hpp"

namespace {
void set(const engine::Ref<engine::GameObject>& object, bool active) {
  if (object) object->set_active(active);
}
}  // namespace

void LargeMap::ShowMapButton() {
  set(map, true);
  set(closeMapButton, true);
  set(mainCamera, false);
  set(mapParts, false);
}

void LargeMap::CloseMapButton() {
  set(map, false);
  set(mainCamera, true);
  set(mapParts, true);
  set(closeMapButton, false);
}
