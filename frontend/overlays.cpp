/*
 * Draws the layers above the game: a full-window advertising card, banners and windscreen wipers.
 * The card and the banners are laid out in the fixed canvas of AdCardLayout and turned into window
 * pixels by a CanvasMapping, whose scale also sizes their text; the wipers work from the
 * drawable's size directly. Shapes go into the caller's batch from back to front, with y growing
 * upwards. Nothing is kept between calls, so the countdown and the blade angles come from the
 * arguments each time.
 */
#include "frontend/overlays.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "packages/vehicle/wipers.hpp"

namespace frontend {

// The point must be in canvas units, not window pixels. The reach is 1.3 times the drawn radius,
// 44.2 against 34, so a near miss still counts.
bool AdCardLayout::close_hit(const adservices::AdCard& card, glm::vec2 p) {
  return card.closable && glm::length(p - kCloseCentre) <= kCloseRadius * 1.3f;
}

std::optional<glm::vec3> parse_hex_color(const std::string& hex) {
  // A leading '#' makes seven characters and is refused as well.
  if (hex.size() != 6) return std::nullopt;
  unsigned v = 0;
  for (char c : hex) {
    // Each digit moves the earlier ones up by four bits, and six digits fill 24 bits, so nothing
    // is shifted out. "FF8000" splits into 255, 128 and 0, which become 1, about 0.5 and 0.
    v <<= 4;
    if (c >= '0' && c <= '9')
      v |= static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f')
      v |= static_cast<unsigned>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F')
      v |= static_cast<unsigned>(c - 'A' + 10);
    else
      return std::nullopt;
  }
  return glm::vec3(static_cast<float>((v >> 16) & 255), static_cast<float>((v >> 8) & 255),
                   static_cast<float>(v & 255)) /
         255.0f;
}

AdCardCaption ad_card_caption(const adservices::AdCard& card) {
  // What a reward is worth is the game's to say, not the card's.
  if (card.rewarded) return {"Rewarded video", "Watch to the end to earn your reward"};
  // The reward test above comes first, so a rewarded card gets its own words whatever its kind.
  if (card.kind != adservices::AdKind::Interstitial) return {"Video advert", "Video"};
  return {"Advertisement", "Advertisement"};
}

void draw_ad_card(const adservices::AdCard& card, UiBatch& batch, glm::vec2 drawable) {
  using L = AdCardLayout;
  const CanvasMapping map = CanvasMapping::fit(L::kCanvas, drawable);
  auto px = [&](glm::vec2 c) { return map.to_pixels(c); };
  // The card covers the whole window, bars included.
  batch.rect({0, 0}, drawable, glm::vec4(0.0f, 0.0f, 0.0f, 0.88f));
  // A background that does not parse, an empty one included, falls back to a dark blue.
  const glm::vec3 bg = parse_hex_color(card.background).value_or(glm::vec3(0.16f, 0.2f, 0.3f));
  // The panel has to show even without its sprite, so it falls back to a plain rectangle; the
  // icons further down are just left out.
  if (const Sprite* panel = batch.find_sprite("rounded"))
    batch.sprite(*panel, px(L::kCardMin), px(L::kCardMax), glm::vec4(bg, 1.0f), map.scale);
  else
    batch.rect(px(L::kCardMin), px(L::kCardMax), glm::vec4(bg, 1.0f));

  const bool video = card.kind != adservices::AdKind::Interstitial;
  const AdCardCaption words = ad_card_caption(card);
  const glm::vec4 white(1.0f), dim(1.0f, 1.0f, 1.0f, 0.7f);
  batch.text(words.title, 34.0f * map.scale, true, px({300, 510}), px({940, 570}), TextAlign::Left,
             white);
  if (card.test)
    batch.text("TEST AD", 22.0f * map.scale, true, px({300, 470}), px({940, 505}), TextAlign::Left,
               glm::vec4(1.0f, 0.85f, 0.3f, 1.0f));
  // The "picture": a play symbol for videos, a sign for display ads.
  if (const Sprite* icon = batch.find_sprite(video ? "video" : "star"))
    batch.sprite(*icon, px({570, 290}), px({710, 430}), dim, map.scale);
  batch.text(words.caption, 20.0f * map.scale, false, px({300, 240}), px({980, 280}),
             TextAlign::Center, dim);

  // Countdown: a bar running down and the seconds left.
  const float total = static_cast<float>(card.duration > 0.0 ? card.duration : 1.0);
  const float left = static_cast<float>(std::max(0.0, card.seconds_left));
  // A duration of zero or less was taken as 1 above, which avoids dividing by zero. The clamp
  // keeps the bar in its track when more time is left than the duration. With 5 of 20 seconds left
  // the fraction is 0.25 and the bar ends at x = 470.
  const float frac = std::clamp(left / total, 0.0f, 1.0f);
  // Bar and line sit clear of the card's bottom edge.
  batch.rect(px({300, 206}), px({980, 220}), glm::vec4(1.0f, 1.0f, 1.0f, 0.2f));
  batch.rect(px({300, 206}), px({300 + 680 * frac, 220}), glm::vec4(1.0f, 0.8f, 0.25f, 1.0f));
  char line[64];
  // Rounding up shows 1 for the last 0.2 seconds, so the count does not read 0 while time remains.
  // The closing words appear when the time is used up.
  if (left > 0.0f)
    std::snprintf(line, sizeof line, card.rewarded ? "Reward in %d s" : "%d s",
                  static_cast<int>(std::ceil(left)));
  else
    std::snprintf(line, sizeof line, "%s", card.rewarded ? "Reward earned" : "Done");
  batch.text(line, 24.0f * map.scale, false, px({300, 166}), px({980, 202}), TextAlign::Right,
             white);

  // The same flag gates close_hit(), so the control is drawn exactly when it can be hit.
  if (card.closable) {
    const float r = L::kCloseRadius;
    if (const Sprite* c = batch.find_sprite("circle"))
      batch.sprite(*c, px(L::kCloseCentre - r), px(L::kCloseCentre + r), glm::vec4(0, 0, 0, 0.6f),
                   map.scale);
    if (const Sprite* x = batch.find_sprite("close"))
      batch.sprite(*x, px(L::kCloseCentre - r * 0.55f), px(L::kCloseCentre + r * 0.55f), white,
                   map.scale);
  }
}

void draw_banners(const std::vector<adservices::BannerState>& banners, UiBatch& batch,
                  glm::vec2 drawable) {
  const CanvasMapping map = CanvasMapping::fit(AdCardLayout::kCanvas, drawable);
  using P = adservices::AdPosition;
  for (const auto& b : banners) {
    // Banner sizes are device-independent pixels; a 720-high canvas is
    // about a phone's 360 dp doubled.
    const glm::vec2 size(static_cast<float>(b.size.width) * 1.6f,
                         static_cast<float>(b.size.height) * 1.6f);
    const glm::vec2 c = AdCardLayout::kCanvas;
    // `min` is the lower left corner, so the top positions subtract the banner's height. A 320 by
    // 50 banner becomes 512 by 80 canvas units and at the top centre starts at (384, 640).
    glm::vec2 min;
    switch (b.position) {
      case P::Top:
        min = {(c.x - size.x) * 0.5f, c.y - size.y};
        break;
      case P::Bottom:
        min = {(c.x - size.x) * 0.5f, 0.0f};
        break;
      case P::TopLeft:
        min = {0.0f, c.y - size.y};
        break;
      case P::TopRight:
        min = {c.x - size.x, c.y - size.y};
        break;
      case P::BottomLeft:
        min = {0.0f, 0.0f};
        break;
      case P::BottomRight:
        min = {c.x - size.x, 0.0f};
        break;
      case P::Center:
        min = (c - size) * 0.5f;
        break;
    }
    const glm::vec2 a = map.to_pixels(min), z = map.to_pixels(min + size);
    batch.rect(a, z, glm::vec4(0.95f, 0.95f, 0.92f, 0.95f));
    // A thin line along the banner's lower edge, drawn after the fill so that it stays visible.
    batch.rect(a, {z.x, a.y + 2.0f * map.scale}, glm::vec4(0.6f, 0.6f, 0.6f, 1.0f));
    batch.text(b.test ? "Test banner" : "Advertisement", 20.0f * map.scale, false, a, z,
               TextAlign::Center, glm::vec4(0.2f, 0.2f, 0.25f, 1.0f));
  }
}

void draw_wipers(const engine::Scene& scene, UiBatch& batch, glm::vec2 drawable) {
  for (const vehicle::Wipers* w : scene.find_components<vehicle::Wipers>()) {
    if (!w->in_view) continue;
    // Line widths are given for a picture 720 pixels high and grow with the real height.
    const float k = drawable.y / 720.0f;
    const float length = 0.55f * drawable.y;
    // Parked along the bottom edge pointing left; a stroke swings them up
    // and over to the right, both blades together.
    const float heading = glm::radians(172.0f - w->angle_deg());
    const glm::vec2 along(std::cos(heading), std::sin(heading));
    const glm::vec4 arm(0.08f, 0.08f, 0.09f, 1.0f), rubber(0.02f, 0.02f, 0.02f, 1.0f);
    for (float x : {0.3f, 0.75f}) {
      // The pivots lie 3% of the height below the picture, so the blades rise from beyond its
      // edge. At 1280 by 720 they are at x = 384 and 960, y = -21.6, with blades 396 long.
      const glm::vec2 pivot(x * drawable.x, -0.03f * drawable.y);
      batch.segment(pivot, pivot + along * length * 0.95f, 5.0f * k, arm);
      // The rubber starts a quarter of the way along and reaches past the arm's end at 95%. It is
      // drawn second, so it covers the thinner arm.
      batch.segment(pivot + along * length * 0.25f, pivot + along * length, 9.0f * k, rubber);
    }
  }
}

}  // namespace frontend
