#pragma once
// The UI as triangles in window pixels (y up), built on the CPU from the
// scene's UI model and the front end's own overlays, drawn in one call.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/scene.hpp"
#include "engine/ui/ui.hpp"
#include "frontend/atlas.hpp"
#include "frontend/font.hpp"
#include "frontend/sprites.hpp"
#include "packages/minimap/minimap.hpp"

namespace frontend {

struct UiVertex {
  glm::vec2 position;
  glm::vec2 uv;
  std::uint32_t color;  // RGBA8, red in the lowest byte
};

// Canvas space to window pixels: the reference resolution scaled uniformly
// to fit the window and centred, so layouts keep their proportions.
struct CanvasMapping {
  glm::vec2 reference{1280.0f, 720.0f};
  float scale = 1.0f;
  glm::vec2 offset{0.0f};
  static CanvasMapping fit(glm::vec2 reference, glm::vec2 drawable);
  glm::vec2 to_pixels(glm::vec2 canvas) const { return offset + canvas * scale; }
  glm::vec2 to_canvas(glm::vec2 pixels) const { return (pixels - offset) / scale; }
};

std::uint32_t pack_color(const glm::vec4& c);

// A run of vertices drawn with one texture (0: the atlas).
struct UiRange {
  std::size_t first = 0, count = 0;
  unsigned texture = 0;
};

class UiBatch {
 public:
  UiBatch(const Atlas& atlas, const Font& font, const SpriteSheet& sprites)
      : atlas_(&atlas), font_(&font), sprites_(&sprites) {}

  void clear() {
    vertices_.clear();
    starts_.clear();
    texture_ = 0;
  }
  const std::vector<UiVertex>& vertices() const { return vertices_; }
  // Vertices from here on use this texture (0: back to the atlas).
  void set_texture(unsigned texture);
  std::vector<UiRange> ranges() const;

  // Everything below takes window pixels, y up.
  void rect(glm::vec2 min, glm::vec2 max, const glm::vec4& color);
  void quad(glm::vec2 min, glm::vec2 max, glm::vec2 uv_min, glm::vec2 uv_max,
            const glm::vec4& color);
  // A sprite (nine-sliced if it has a border) scaled by `scale` for its
  // border; `fill_max` clips it to [min, fill_max] for bar fills.
  void sprite(const Sprite& s, glm::vec2 min, glm::vec2 max, const glm::vec4& color, float scale);
  void sprite_clipped(const Sprite& s, glm::vec2 min, glm::vec2 max, const glm::vec4& color,
                      float scale, glm::vec2 clip_min, glm::vec2 clip_max);
  // A pie from the top, clockwise, over `amount` of a turn.
  void radial(const Sprite* s, glm::vec2 min, glm::vec2 max, const glm::vec4& color, float amount);
  // A disc of the current texture: a fan round `centre`, its texture
  // coordinates a disc round `uv_centre`.
  void disc(glm::vec2 centre, float radius, glm::vec2 uv_centre, float uv_radius,
            const glm::vec4& color);
  // A straight stroke from a to b, `width` wide, its ends squared off half a
  // width beyond a and b so that strokes meeting at a corner join up.
  void segment(glm::vec2 a, glm::vec2 b, float width, const glm::vec4& color);
  // A sprite turned about its centre (steering wheel, map arrow).
  void rotated(const Sprite& s, glm::vec2 centre, glm::vec2 half, float radians,
               const glm::vec4& color);
  void text(std::string_view text, float size, bool bold, glm::vec2 min, glm::vec2 max,
            TextAlign align, const glm::vec4& color);

  const Sprite* find_sprite(std::string_view name) const { return sprites_->find(name); }
  const Font& font() const { return *font_; }

 private:
  void push(glm::vec2 p, glm::vec2 uv, std::uint32_t c) { vertices_.push_back({p, uv, c}); }
  const Atlas* atlas_;
  const Font* font_;
  const SpriteSheet* sprites_;
  std::vector<UiVertex> vertices_;
  std::vector<std::pair<std::size_t, unsigned>> starts_;  // texture changes
  unsigned texture_ = 0;
};

struct UiReport {
  std::vector<std::string> unknown_sprites;
};

// Called where a minimap widget comes in the draw order, after its own
// image: its rect in window pixels and the canvas scale.
using MapHook = std::function<void(const minimap::MapCanvasController&, glm::vec2 min,
                                   glm::vec2 max, float canvas_scale)>;

// Called where a camera image (a mirror) comes in the draw order, after
// the object's own image: its rect in window pixels.
using CameraImageHook =
    std::function<void(const engine::CameraImage&, glm::vec2 min, glm::vec2 max)>;

// Adds the scene's UI model: canvases by sort order, each object in draw
// order: its image (sprite, fill, colour, button state) and its text.
void build_scene_ui(const engine::Scene& scene, glm::vec2 drawable, UiBatch& batch,
                    UiReport* report, const MapHook& map_hook = {},
                    const CameraImageHook& camera_hook = {});

}  // namespace frontend
