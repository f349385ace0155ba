#pragma once
// The minimap widgets: the city seen from above, rendered into a texture
// and drawn in the widget's rect (a disc or a square), with the markers and
// the player's arrow of the minimap package on top.

#include <optional>
#include <unordered_map>

#include <GLES3/gl3.h>
#include <glm/glm.hpp>

#include "engine/core/scene.hpp"
#include "frontend/animation.hpp"
#include "frontend/draw_list.hpp"
#include "frontend/gl.hpp"
#include "frontend/scene_renderer.hpp"
#include "frontend/ui_batch.hpp"
#include "packages/minimap/minimap.hpp"

namespace frontend {

// A fixed overview map (square, north up) shows the whole city fitted to
// its frame instead of the streets around the player.
struct OverviewFit {
  glm::vec3 centre{0.0f};
  float pixels_per_unit = 1.0f;  // window pixels per world unit
};
std::optional<OverviewFit> overview_fit(const engine::Scene& scene,
                                        const minimap::MapCanvasController& map,
                                        glm::vec2 frame_px);

// Where a marker clamped to the map's rim is drawn: pulled in by its icon's
// radius (map units), so the icon stays on the map instead of hanging
// half outside it.
glm::vec2 rim_marker_position(const minimap::MapCanvasController& map, glm::vec2 position,
                              float icon_radius);

class MinimapView {
 public:
  explicit MinimapView(SceneRenderer& renderer) : renderer_(&renderer) {}
  ~MinimapView();
  MinimapView(const MinimapView&) = delete;
  MinimapView& operator=(const MinimapView&) = delete;

  // Draws the map of `map` (refreshing its picture when `refresh`) into the
  // widget rect [min, max] (window pixels); `scale` is the canvas scale.
  void paint(const engine::Scene& scene, const Animation& animation,
             const minimap::MapCanvasController& map, UiBatch& batch, glm::vec2 min, glm::vec2 max,
             float scale, bool refresh);
  // Drops the pictures (a new scene has new widgets).
  void clear();

 private:
  struct Target : RenderTarget {
    bool drawn = false;
  };
  SceneRenderer* renderer_;
  std::unordered_map<const minimap::MapCanvasController*, Target> targets_;
  DrawList list_;
};

}  // namespace frontend
