#pragma once
// Opens and closes the full-screen map. The drive stands still while the
// map is open (a player reading it is not watching the road), and the back
// key closes it.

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
  bool open() const { return open_; }
  // After the frame's other components: the back key that closes the map
  // must not also open the pause dialog in the same frame.
  void LateUpdate() override;

 private:
  bool open_ = false;
  double scale_before_ = 1.0;
};
