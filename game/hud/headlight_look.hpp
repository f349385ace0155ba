#pragma once
// The headlight button glows while the lights are on.

#include <glm/glm.hpp>

#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"
#include "engine/ui/ui.hpp"

class GameController;

class HeadlightLook : public engine::Component {
 public:
  engine::Ref<GameController> controller;
  engine::Ref<engine::Image> icon;
  glm::vec4 on_color{1.0f, 0.85f, 0.3f, 1.0f};
  glm::vec4 off_color{1.0f};
  void Update() override;
};
