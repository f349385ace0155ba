/*
 * Applies picture quality settings around the drawing of a 3D scene: a nearer far plane with fog
 * to hide it, a draw list without its shadow instances, and an offscreen picture with fewer
 * pixels. A frame brackets its scene drawing with begin and end, which share the framebuffer, its
 * size and the active flag.
 */
#include "frontend/render_quality.hpp"

#include <algorithm>
#include <cmath>

#include "frontend/textures.hpp"

namespace frontend {

void limit_draw_distance(View& view, engine::RenderSettings& look, float distance) {
  // Only a perspective projection (w from -z) has a far plane to move.
  if (!(distance > view.near_clip + 1.0f) || distance >= view.far_clip ||
      view.projection[3][3] != 0.0f)
    return;
  // Only the two depth terms of the matrix change, so the field of view stays as it was; points at
  // n and f land on depth -1 and 1.
  const float n = view.near_clip, f = distance;
  view.projection[2][2] = -(f + n) / (f - n);
  view.projection[3][2] = -2.0f * f * n / (f - n);
  view.far_clip = f;
  // With a distance of 100, a scene without fog gets fog from 55 to 100, and one with fog from 80
  // to 300 gets 75 to 100.
  look.fog_end = look.fog ? std::min(look.fog_end, f) : f;
  look.fog_start = std::min(look.fog ? look.fog_start : f * 0.55f, look.fog_end * 0.75f);
  look.fog = true;
}

void drop_shadows(DrawList& list) {
  const int shadow = texture_layer("shadow");
  if (shadow < 0) return;
  for (auto& batch : list.transparent)
    std::erase_if(batch, [shadow](const Instance& i) {
      // params.x may also carry a top layer times the factor; the remainder is the base layer.
      return static_cast<int>(i.params.x) % kTopLayerFactor == shadow;
    });
}

glm::ivec2 ScaledTarget::scaled_size(glm::ivec2 window, float scale) {
  // 1280x720 at 0.75 gives 960x540. A scale that is not finite counts as 1, and no side falls
  // below one pixel.
  const float s = std::clamp(std::isfinite(scale) ? scale : 1.0f, 0.25f, 1.0f);
  return {std::max(1, static_cast<int>(std::lround(static_cast<float>(window.x) * s))),
          std::max(1, static_cast<int>(std::lround(static_cast<float>(window.y) * s)))};
}

ScaledTarget::~ScaledTarget() {
  release();
}

void ScaledTarget::release() {
  if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
  if (color_) glDeleteRenderbuffers(1, &color_);
  if (depth_) glDeleteRenderbuffers(1, &depth_);
  framebuffer_ = color_ = depth_ = 0;
  size_ = glm::ivec2(0);
}

glm::ivec2 ScaledTarget::begin(glm::ivec2 window, float scale) {
  window_ = window;
  const glm::ivec2 size = scaled_size(window, scale);
  active_ = size != window;
  if (!active_) return window;
  // The storage is kept from frame to frame and rebuilt only when the scaled size changes.
  if (size != size_) {
    release();
    glGenFramebuffers(1, &framebuffer_);
    glGenRenderbuffers(1, &color_);
    glGenRenderbuffers(1, &depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, color_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size.x, size.y);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, size.x, size.y);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) {
      // Drawn at full size rather than not at all.
      release();
      active_ = false;
      return window;
    }
    size_ = size;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  return size;
}

void ScaledTarget::end() {
  if (!active_) return;
  active_ = false;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  // The scissor test also applies to this blit, so it has to be off by now or the stretched
  // picture is cut.
  glBlitFramebuffer(0, 0, size_.x, size_.y, 0, 0, window_.x, window_.y, GL_COLOR_BUFFER_BIT,
                    GL_LINEAR);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

}  // namespace frontend
