#pragma once
// The player's picture quality (engine::RenderQuality) applied where a frame
// of the 3D scene is set up: the view's reach and the fog that hides its
// edge, the soft shadows left out of the draw list, and the scene drawn
// into a smaller picture that is stretched over the window.

#include <GLES3/gl3.h>
#include <glm/glm.hpp>

#include "engine/core/output_settings.hpp"
#include "engine/core/scene.hpp"
#include "frontend/draw_list.hpp"

namespace frontend {

// Pulls a perspective view's far plane in to `distance` (never out), and
// closes the fog in before it so things fade rather than pop.
void limit_draw_distance(View& view, engine::RenderSettings& look, float distance);

// Leaves the soft round shadows out of a gathered frame.
void drop_shadows(DrawList& list);

// The 3D picture at a share of the window's pixels: `begin` gives the
// viewport to draw the scene into (the window itself at scale 1), `end`
// stretches it over the window's own picture.
class ScaledTarget {
 public:
  ScaledTarget() = default;
  ~ScaledTarget();
  ScaledTarget(const ScaledTarget&) = delete;
  ScaledTarget& operator=(const ScaledTarget&) = delete;

  // The size the scene is drawn at for a window of `window` pixels.
  static glm::ivec2 scaled_size(glm::ivec2 window, float scale);

  glm::ivec2 begin(glm::ivec2 window, float scale);
  void end();

 private:
  void release();
  GLuint framebuffer_ = 0, color_ = 0, depth_ = 0;
  glm::ivec2 size_{0}, window_{0};
  bool active_ = false;
};

}  // namespace frontend
