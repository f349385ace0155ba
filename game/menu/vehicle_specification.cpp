#include "game/menu/vehicle_specification.hpp"

#include "engine/tween/tween.hpp"

void VehicleSpecification::OnEnable() {
  // Each bar grows from wherever it stands; nothing resets it between showings.
  const auto grow = [](const engine::Ref<engine::GameObject>& bar, float to) {
    if (engine::GameObject* b = bar.get()) engine::tweens().scale_axis(*b, 0, to, 0.25);
  };
  grow(speedBar, speed);
  grow(handlingBar, handling);
  grow(brakesBar, brakes);
}
