#pragma once
// Greys the garage's buy button while the coins fall short of the bus on
// show. The button stays tappable: a tap then opens the not-enough-coins
// dialog, which points the player at the free coins.

#include <glm/glm.hpp>

#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"
#include "engine/ui/ui.hpp"
#include "game/menu/main_menu.hpp"

class BuyButtonLook : public engine::Component {
 public:
  engine::Ref<MainMenu> menu;
  engine::Ref<engine::Image> face;
  engine::Ref<engine::Text> caption;
  glm::vec4 ready{1.0f};
  glm::vec4 short_of_coins{0.45f, 0.47f, 0.5f, 1.0f};
  glm::vec4 caption_ready{1.0f};
  glm::vec4 caption_short{0.78f, 0.8f, 0.82f, 1.0f};

  // Every frame: the balance also changes under the garage (free coins).
  void Update() override;
};
