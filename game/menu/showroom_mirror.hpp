#pragma once
// Shows each garage entry's 3D model while the entry itself is shown.

#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/ref.hpp"

class ShowroomMirror : public engine::Component {
 public:
  std::vector<engine::Ref<engine::GameObject>> entries;
  std::vector<engine::Ref<engine::GameObject>> models;
  void Update() override;
};
