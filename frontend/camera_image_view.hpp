#pragma once
// The camera images (mirrors): each one's camera rendered into a small
// texture of its own and drawn in the image's rect. The pictures are small,
// see less far than the main view and are refreshed only every few frames:
// the main view is what the frame's time is for.

#include <unordered_map>

#include <GLES3/gl3.h>
#include <glm/glm.hpp>

#include "engine/core/scene.hpp"
#include "engine/ui/ui.hpp"
#include "frontend/animation.hpp"
#include "frontend/draw_list.hpp"
#include "frontend/gl.hpp"
#include "frontend/scene_renderer.hpp"
#include "frontend/ui_batch.hpp"

namespace frontend {

class CameraImageView {
 public:
  explicit CameraImageView(SceneRenderer& renderer) : renderer_(&renderer) {}
  ~CameraImageView();
  CameraImageView(const CameraImageView&) = delete;
  CameraImageView& operator=(const CameraImageView&) = delete;

  // Draws `image`'s picture into the window rect [min, max], rendering it
  // anew when it is due (frame counts drawn frames).
  void paint(const engine::Scene& scene, const Animation& animation,
             const engine::CameraImage& image, UiBatch& batch, glm::vec2 min, glm::vec2 max,
             long frame);
  // Drops the pictures (a new scene has new images).
  void clear();

 private:
  struct Target : RenderTarget {
    long drawn_at = -1;
  };
  SceneRenderer* renderer_;
  std::unordered_map<const engine::CameraImage*, Target> targets_;
  DrawList list_;
};

}  // namespace frontend
