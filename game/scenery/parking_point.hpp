#pragma once
// Scrolls a parking marker's texture upward with the game clock.

#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"
#include "engine/core/render_model.hpp"

class ParkingPoint : public engine::Component {
 public:
  // Texture-coordinate units per second (1 is one whole texture).
  float scrollSpeed = 0.5f;
  // Taken from the marker's own object at start.
  engine::Ref<engine::MeshRenderer> rend;

  void Start() override;
  void Update() override;
};
