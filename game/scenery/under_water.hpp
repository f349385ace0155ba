#pragma once
// Switches between the above-water and the underwater look as its object
// crosses the water surface: each switch runs once per crossing.

#include <cstdint>

#include "engine/core/component.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/ref.hpp"
#include "engine/core/render_model.hpp"

class UnderWater : public engine::Component {
 public:
  // The water surface height; below it counts as underwater.
  std::int32_t underwaterLevel = 7;
  // The underwater switch is armed.
  bool justOnce = false;
  // The above-water switch is armed.
  bool justOnce2 = true;
  engine::Ref<engine::GameObject> underWaterEnvoirnment;
  engine::Ref<engine::GameObject> outWaterEnvoirnment;

  static constexpr float kUnderwaterFarClip = 1000.0f;
  static constexpr float kAboveWaterFarClip = 500.0f;

  void Start() override;
  void Update() override;

 private:
  engine::Camera* MainCamera() const;
};
