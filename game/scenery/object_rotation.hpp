#pragma once
// Spins an object about chosen axes of its own.

#include "engine/core/component.hpp"

class ObjectRotation : public engine::Component {
 public:
  // Degrees per second.
  float speed = 0.0f;
  bool x = false;
  bool y = false;
  bool z = false;

  void Update() override;
};
