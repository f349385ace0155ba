/*
 * Renders an image's camera into a texture kept for that image, then adds the texture to the UI
 * batch as a quad. Between refreshes paint() only reuses the stored picture.
 */
#include "frontend/camera_image_view.hpp"

#include <algorithm>

#include "engine/core/render_model.hpp"

namespace frontend {

CameraImageView::~CameraImageView() {
  clear();
}

void CameraImageView::clear() {
  // Releases GL objects, so the GL context must still be current here and in the destructor.
  for (auto& [k, t] : targets_) t.release();
  targets_.clear();
}

void CameraImageView::paint(const engine::Scene& scene, const Animation& animation,
                            const engine::CameraImage& image, UiBatch& batch, glm::vec2 min,
                            glm::vec2 max, long frame) {
  const engine::GameObject* holder = image.camera.get();
  const auto* camera = holder ? holder->get_component<engine::Camera>() : nullptr;
  if (!camera || !camera->is_active_and_enabled()) return;
  const int w = std::clamp(image.resolution.x, 16, 512);
  const int h = std::clamp(image.resolution.y, 16, 512);

  Target& t = targets_[&image];
  // A new size leaves no usable picture, so -1 forces a render in this call.
  if (t.resize(w, h)) t.drawn_at = -1;
  const long every = std::max(1, image.refresh_frames);
  // With refresh_frames 3, a picture drawn at frame 10 is redone at 13; zero or less counts as 1.
  if (t.drawn_at < 0 || frame - t.drawn_at >= every) {
    View view = camera_view(*camera, static_cast<float>(w) / static_cast<float>(h));
    view.viewport_height = static_cast<float>(h);
    // No lamps in so small a picture: the sun and the fog are enough.
    build_draw_list(scene, animation, view, list_, false);
    glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
    renderer_->draw(list_, scene.render_settings(), Viewport{0, 0, w, h});
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    t.drawn_at = frame;
  }
  // A mirror shows the scene the other way round.
  const float left = image.mirrored ? 1.0f : 0.0f;
  batch.set_texture(t.color);
  batch.quad(min, max, {left, 0.0f}, {1.0f - left, 1.0f}, glm::vec4(1.0f));
  batch.set_texture(0);
}

}  // namespace frontend
