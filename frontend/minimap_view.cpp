#include "frontend/minimap_view.hpp"

#include <algorithm>
#include <cmath>

namespace frontend {

MinimapView::~MinimapView() {
  clear();
}

void MinimapView::release(Target& t) {
  if (t.framebuffer) glDeleteFramebuffers(1, &t.framebuffer);
  if (t.color) glDeleteTextures(1, &t.color);
  if (t.depth) glDeleteRenderbuffers(1, &t.depth);
  t = Target{};
}

void MinimapView::clear() {
  for (auto& [k, t] : targets_) release(t);
  targets_.clear();
}

void MinimapView::paint(const engine::Scene& scene, const Animation& animation,
                        const minimap::MapCanvasController& map, UiBatch& batch, glm::vec2 min,
                        glm::vec2 max, float scale, bool refresh) {
  const glm::vec2 centre = (min + max) * 0.5f;
  const glm::vec2 size_px = glm::max(map.map_size * scale, glm::vec2(8.0f));
  const int w = std::clamp(static_cast<int>(size_px.x), 32, 768);
  const int h = std::clamp(static_cast<int>(size_px.y), 32, 768);

  Target& t = targets_[&map];
  if (t.width != w || t.height != h) {
    release(t);
    glGenTextures(1, &t.color);
    glBindTexture(GL_TEXTURE_2D, t.color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenRenderbuffers(1, &t.depth);
    glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    glGenFramebuffers(1, &t.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    t.width = w;
    t.height = h;
    refresh = true;
  }

  const engine::GameObject* player = map.player_transform.get();
  const glm::vec3 at = player ? player->position() : glm::vec3(0.0f);
  if (refresh || !t.drawn) {
    const float heading = glm::radians(map.map_rotation());
    const float r = std::max(1.0f, map.view_radius);
    View view = top_down_view(at, {r, r * size_px.y / size_px.x}, heading);
    view.background = glm::vec4(0.32f, 0.42f, 0.3f, 1.0f);
    build_draw_list(scene, animation, view, list_, false);
    // A map is always in daylight, seen straight from above.
    engine::RenderSettings look = scene.render_settings();
    look.fog = false;
    look.night = false;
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

  for (const minimap::MarkerView& m : map.visible_markers()) {
    const Sprite* s = batch.find_sprite(m.marker->icon);
    if (!s) s = batch.find_sprite("marker");
    if (!s) continue;
    const float half = 14.0f * m.marker->size * scale;
    const glm::vec2 p = centre + m.position * scale;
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
    batch.rotated(*arrow, centre, glm::vec2(13.0f * scale), turn,
                  glm::vec4(1.0f, 0.9f, 0.2f, 1.0f));
  }
}

}  // namespace frontend
