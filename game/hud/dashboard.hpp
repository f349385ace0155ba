#pragma once
// The dashboard seen from the driver's seat: the speed, the fuel and health
// gauges, and the door and indicator lamps. It only reads: the controller's
// tank and health, the bus's door state and, when the bus carries them, its
// signals (no signals: the indicator lamps stay dark).

#include "engine/core/component.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/ref.hpp"
#include "engine/ui/ui.hpp"

class GameController;

class Dashboard : public engine::Component {
 public:
  engine::Ref<GameController> controller;
  engine::Ref<engine::Image> speed_gauge;  // filled to the speed over full_scale_speed
  engine::Ref<engine::Image> fuel_gauge;
  engine::Ref<engine::Image> health_gauge;
  engine::Ref<engine::Image> door_lamp;
  engine::Ref<engine::Image> left_lamp;
  engine::Ref<engine::Image> right_lamp;
  float full_scale_speed = 80.0f / 3.6f;  // m/s
  glm::vec4 lamp_off{0.22f, 0.23f, 0.25f, 1.0f};
  glm::vec4 door_lamp_lit{1.0f, 0.55f, 0.1f, 1.0f};
  glm::vec4 indicator_lit{0.25f, 0.95f, 0.35f, 1.0f};

  struct Lamps {
    bool door = false, left = false, right = false;
  };
  // What the lamps show for this bus (none: all dark).
  static Lamps ReadLamps(const engine::GameObject* bus);

  void Update() override;
};
