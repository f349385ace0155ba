#pragma once
// A bus's stats panel in the garage: three bars that grow to their values
// each time the panel is shown.

#include "engine/core/component.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/ref.hpp"

class VehicleSpecification : public engine::Component {
 public:
  engine::Ref<engine::GameObject> speedBar;
  engine::Ref<engine::GameObject> handlingBar;
  engine::Ref<engine::GameObject> brakesBar;
  float speed = 0.0f;
  float handling = 0.0f;
  float brakes = 0.0f;

  void OnEnable() override;
};
