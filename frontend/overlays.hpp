#pragma once
// What the front end draws above the game: the advertising card with its
// countdown and close control, and the advertising banners. Laid out in a
// 1280x720 canvas fitted to the window like the game's own canvases.

#include <optional>
#include <vector>

#include <glm/glm.hpp>

#include "frontend/ui_batch.hpp"
#include "packages/adservices/screen.hpp"

namespace frontend {

struct AdCardLayout {
  static constexpr glm::vec2 kCanvas{1280.0f, 720.0f};
  static constexpr glm::vec2 kCardMin{260.0f, 150.0f}, kCardMax{1020.0f, 590.0f};
  static constexpr glm::vec2 kCloseCentre{985.0f, 555.0f};
  static constexpr float kCloseRadius = 34.0f;
  // Whether a canvas point hits the card's close control (when shown).
  static bool close_hit(const adservices::AdCard& card, glm::vec2 canvas_point);
};

// The card's title and the line under its picture, in the player's words
// (the service's unit or placement id means nothing to a player).
struct AdCardCaption {
  const char* title;
  const char* caption;
};
AdCardCaption ad_card_caption(const adservices::AdCard& card);

void draw_ad_card(const adservices::AdCard& card, UiBatch& batch, glm::vec2 drawable);
void draw_banners(const std::vector<adservices::BannerState>& banners, UiBatch& batch,
                  glm::vec2 drawable);

// The windscreen wipers of the scene's vehicles whose driver's-seat view is
// on screen: two dark blades swinging up from the bottom of the picture.
void draw_wipers(const engine::Scene& scene, UiBatch& batch, glm::vec2 drawable);

// "RRGGBB" to a colour; nothing for anything else.
std::optional<glm::vec3> parse_hex_color(const std::string& hex);

}  // namespace frontend
