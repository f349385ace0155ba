#pragma once
// Drifts the sky dome's texture sideways.

#include <glm/glm.hpp>

#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"
#include "engine/core/render_model.hpp"

class DomeTextureMovement : public engine::Component {
 public:
  // Texture-coordinate units per second.
  float speed = 0.1f;
  // The current offset; the scene may set y.
  glm::vec2 offset{0.0f, 0.0f};
  engine::Ref<engine::MeshRenderer> rend;

  void Update() override;
};
