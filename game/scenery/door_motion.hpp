#pragma once
// Slides and swings the bus's door panels open and shut after the
// animator's "DoorOpen".

#include <vector>

#include <glm/glm.hpp>

#include "engine/anim/animator.hpp"
#include "engine/core/component.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/ref.hpp"

class DoorMotion : public engine::Component {
 public:
  engine::Ref<engine::Animator> anim;
  std::vector<engine::Ref<engine::GameObject>> panels;
  std::vector<glm::vec3> closed;  // local positions of the shut panels
  std::vector<glm::vec3> slides;  // how far and which way each panel opens
  std::vector<float> swings;      // radians each panel turns about its own y (none: 0)
  float open_seconds = 0.8f;

  void Update() override;
  float openness() const { return open_; }

 private:
  float open_ = 0.0f;
};
