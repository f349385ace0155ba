/*
 * Draws a map widget in two stages: the scene from above goes into an off-screen target kept per
 * map controller, then that picture, the routes, the markers and the player's arrow go into the UI
 * batch. overview_fit() chooses between a fixed view of the whole marked ground and one around the
 * player, and the later placing in paint() follows that choice. The picture is rendered again on
 * request, after a resize or when there is none yet, while the overlays are laid out at every
 * call.
 */
#include "frontend/minimap_view.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/scene_marks.hpp"

namespace frontend {

std::optional<OverviewFit> overview_fit(const engine::Scene& scene,
                                        const minimap::MapCanvasController& map,
                                        glm::vec2 frame_px) {
  if (map.circular || map.rotate_with_player) return std::nullopt;
  // The ground the scene marked as the map's extent.
  const auto* bounds = scene.find_component<engine::MapBoundsMark>();
  if (!bounds) return std::nullopt;
  const engine::GameObject* city = &bounds->game_object();
  const glm::vec3 extent = city->lossy_scale();
  if (extent.x <= 0.0f || extent.z <= 0.0f || frame_px.x <= 0.0f || frame_px.y <= 0.0f)
    return std::nullopt;
  // A thin margin keeps the outermost pavement off the frame's edge.
  constexpr float kMargin = 0.96f;
  // The smaller ratio decides, so the whole ground fits both ways. A 1000 by 500 ground in a 400
  // by 400 frame gives min(0.4, 0.8) * 0.96 = 0.384 pixels per unit.
  const float k = std::min(frame_px.x / extent.x, frame_px.y / extent.z) * kMargin;
  return OverviewFit{city->position(), k};
}

glm::vec2 rim_marker_position(const minimap::MapCanvasController& map, glm::vec2 position,
                              float icon_radius) {
  if (map.circular) {
    // On a map 200 wide an icon radius of 20 leaves a limit of 80: (100, 0) is pulled in to (80,
    // 0) and (60, 0) stays. The lower bound of 0 covers an icon larger than the map.
    const float limit = std::max(0.0f, map.map_size.x * 0.5f - icon_radius);
    const float len = glm::length(position);
    return len > limit && len > 0.0f ? position * (limit / len) : position;
  }
  // A square map clamps each axis by itself, so a marker far off both ways ends up in a corner.
  const glm::vec2 limit = glm::max(map.map_size * 0.5f - icon_radius, glm::vec2(0.0f));
  return glm::clamp(position, -limit, limit);
}

MinimapView::~MinimapView() {
  clear();
}

// Erasing a target does not free its GL objects, so each is released first. The destructor comes
// through here too and needs the GL context still current.
void MinimapView::clear() {
  for (auto& [k, t] : targets_) t.release();
  targets_.clear();
}

void MinimapView::paint(const engine::Scene& scene, const Animation& animation,
                        const minimap::MapCanvasController& map, UiBatch& batch, glm::vec2 min,
                        glm::vec2 max, float scale, bool refresh) {
  const glm::vec2 centre = (min + max) * 0.5f;
  // size_px places the widget, while w and h size its texture. They differ outside 32 to 768
  // pixels: a 1000 pixel wide map is rendered at 768 and stretched.
  const glm::vec2 size_px = glm::max(map.map_size * scale, glm::vec2(8.0f));
  const int w = std::clamp(static_cast<int>(size_px.x), 32, 768);
  const int h = std::clamp(static_cast<int>(size_px.y), 32, 768);

  // The first use of a controller creates an empty target, for which resize() returns true, so the
  // picture is drawn in the same call.
  Target& t = targets_[&map];
  if (t.resize(w, h)) {
    t.drawn = false;
    refresh = true;
  }

  const engine::GameObject* player = map.player_transform.get();
  const std::optional<OverviewFit> fit = overview_fit(scene, map, size_px);
  const glm::vec3 at = fit ? fit->centre : player ? player->position() : glm::vec3(0.0f);
  if (refresh || !t.drawn) {
    const float heading = glm::radians(map.map_rotation());
    const float r = std::max(1.0f, map.view_radius);
    // The fitted view spans half the frame, turned from pixels into world units, on each side of
    // the centre: 200 / 0.384 is about 521 units for a 400 pixel frame. The player's view keeps r
    // across and scales the other side by the widget's shape.
    View view = fit ? top_down_view(at, size_px * 0.5f / fit->pixels_per_unit, 0.0f)
                    : top_down_view(at, {r, r * size_px.y / size_px.x}, heading);
    view.background = glm::vec4(0.32f, 0.42f, 0.3f, 1.0f);
    view.viewport_height = static_cast<float>(h);
    build_draw_list(scene, animation, view, list_, false);
    // A map is always in daylight, seen straight from above.
    engine::RenderSettings look = scene.render_settings();
    // `look` is a copy, so these changes leave the scene's own settings alone.
    look.fog = false;
    look.night = false;
    look.rain = 0.0f;
    look.sun_direction = {0.25f, -1.0f, 0.35f};
    look.ambient = glm::max(look.ambient, glm::vec3(0.55f));
    glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
    renderer_->draw(list_, look, Viewport{0, 0, w, h}, false);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    t.drawn = true;
  }

  const glm::vec4 white(1.0f);
  batch.set_texture(t.color);
  if (map.circular)
    batch.disc(centre, size_px.x * 0.5f, {0.5f, 0.5f}, 0.5f, white);
  else
    batch.quad(centre - size_px * 0.5f, centre + size_px * 0.5f, {0, 0}, {1, 1}, white);
  batch.set_texture(0);

  // The way to the next goal, under the markers so the stop's icon sits on
  // the line's end.
  for (const minimap::MapRoute* route : scene.find_components<minimap::MapRoute>()) {
    if (!route->active || !route->enabled()) continue;
    std::vector<std::pair<glm::vec2, glm::vec2>> pieces;
    if (fit) {
      // The division by `scale` turns window pixels into map units, the unit visible_route()
      // pieces share, so one drawing loop serves both modes.
      auto to_map = [&](const glm::vec3& w) {
        return glm::vec2(w.x - at.x, w.z - at.z) * fit->pixels_per_unit / scale;
      };
      for (std::size_t i = 1; i < route->points.size(); ++i)
        if (auto piece = minimap::clip_to_map(to_map(route->points[i - 1]),
                                              to_map(route->points[i]), map.map_size, false))
          pieces.push_back(*piece);
    } else {
      pieces = map.visible_route(*route);
    }
    const float width = route->width * scale;
    // The wide dark pieces all go down before the first coloured one. In a single loop each
    // outline would cover the end of the piece before it.
    for (const auto& [a, b] : pieces)
      batch.segment(centre + a * scale, centre + b * scale, width + 3.0f * scale,
                    glm::vec4(0.05f, 0.1f, 0.2f, 0.6f));
    for (const auto& [a, b] : pieces)
      batch.segment(centre + a * scale, centre + b * scale, width, route->color);
  }

  std::vector<minimap::MarkerView> markers;
  if (fit) {
    // The package places markers around the player; the overview has its
    // own centre and scale.
    for (const minimap::MapMarker* m : scene.find_components<minimap::MapMarker>()) {
      if (!m->active || !m->enabled()) continue;
      const glm::vec3 w = m->game_object().position();
      const glm::vec2 off = glm::vec2(w.x - at.x, w.z - at.z) * fit->pixels_per_unit / scale;
      // The overview drops markers outside the frame instead of pinning them to the rim, hence
      // on_edge is false for all it keeps.
      if (std::abs(off.x) > map.map_size.x * 0.5f || std::abs(off.y) > map.map_size.y * 0.5f)
        continue;
      markers.push_back({m, off, false});
    }
  } else {
    markers = map.visible_markers();
  }
  for (const minimap::MarkerView& m : markers) {
    const Sprite* s = batch.find_sprite(m.marker->icon);
    // An unknown icon falls back to the general marker sprite, and without that one the marker is
    // skipped.
    if (!s) s = batch.find_sprite("marker");
    if (!s) continue;
    const float half = 14.0f * m.marker->size * scale;
    // The radius is in map units, so it leaves out `scale`. The factor 1.25 is that of the dark
    // disc below, which keeps the whole disc inside the rim.
    const glm::vec2 at_map =
        m.on_edge ? rim_marker_position(map, m.position, 14.0f * m.marker->size * 1.25f)
                  : m.position;
    const glm::vec2 p = centre + at_map * scale;
    // A dark disc under the icon keeps it readable on any ground.
    if (const Sprite* back = batch.find_sprite("circle"))
      batch.sprite(*back, p - half * 1.25f, p + half * 1.25f, glm::vec4(0, 0, 0, 0.45f), scale);
    glm::vec4 c = m.marker->color;
    if (m.on_edge) c.a *= 0.8f;
    batch.sprite(*s, p - half, p + half, c, scale);
  }
  if (const Sprite* arrow = batch.find_sprite("player_arrow")) {
    // Clockwise on screen by the heading the map does not already show.
    const float turn = glm::radians(map.player_heading() - map.map_rotation());
    glm::vec2 where = centre;
    // pixels_per_unit already yields window pixels, so no `scale` is applied here. Without a fit
    // the map is centred on the player and the arrow stays in the middle.
    if (fit && player) {
      const glm::vec3 p = player->position();
      where += glm::vec2(p.x - at.x, p.z - at.z) * fit->pixels_per_unit;
    }
    batch.rotated(*arrow, where, glm::vec2(13.0f * scale), turn, glm::vec4(1.0f, 0.9f, 0.2f, 1.0f));
  }
}

}  // namespace frontend
