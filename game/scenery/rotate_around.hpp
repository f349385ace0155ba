#pragma once
// Orbits its object around a target about the world vertical, after putting
// a camera back to its start pose whenever the component is enabled.

#include "engine/core/component.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/ref.hpp"

class RotateAround : public engine::Component {
 public:
  engine::Ref<engine::GameObject> target;
  // Degrees per second.
  float speed = 20.0f;
  engine::Ref<engine::GameObject> cam;
  engine::Ref<engine::GameObject> defaultPos;

  void OnEnable() override;
  void Update() override;
};
