#pragma once
// Opens and closes the full-screen map.

#include "engine/core/component.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/ref.hpp"

class LargeMap : public engine::Component {
 public:
  engine::Ref<engine::GameObject> map;
  // Off while the full map is shown.
  engine::Ref<engine::GameObject> mainCamera;
  // Hidden while the full map is shown.
  engine::Ref<engine::GameObject> mapParts;
  engine::Ref<engine::GameObject> closeMapButton;

  void ShowMapButton();
  void CloseMapButton();
};
