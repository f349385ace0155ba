/*
 * Turns a scene's UI into one stream of coloured, textured triangles in pixel coordinates.
 * build_scene_ui walks the objects in draw order, maps their canvas rectangles to pixels and calls
 * the batch's shape methods, which append vertices; what is appended later lies later in the
 * stream, so call order is paint order. Texture changes are kept beside the vertices as start
 * positions, and ranges() turns them into draw ranges once the shapes are in. A shape takes the
 * texture current when it is appended, so set_texture has to come before it.
 */
#include "frontend/ui_batch.hpp"

#include <algorithm>
#include <cmath>

#include "engine/ui/ui.hpp"

namespace frontend {

// One scale for both axes keeps shapes undistorted, and the spare room is split evenly between the
// two sides. A 1920 by 1080 reference on a 1920 by 1200 drawable gets scale min(1, 1.11) = 1 and
// offset (0, 60).
CanvasMapping CanvasMapping::fit(glm::vec2 reference, glm::vec2 drawable) {
  CanvasMapping m;
  // Keeps the divisions below away from a zero or negative reference size.
  m.reference = glm::max(reference, glm::vec2(1.0f));
  m.scale = std::min(drawable.x / m.reference.x, drawable.y / m.reference.y);
  // Written as a negated test so that NaN is caught along with zero and negative scales, such as
  // from a drawable of no size.
  if (!(m.scale > 0.0f)) m.scale = 1.0f;
  m.offset = (drawable - m.reference * m.scale) * 0.5f;
  return m;
}

// Red ends up in the lowest byte and alpha in the highest. Adding 0.5 before the truncating cast
// rounds to nearest, so 0.5 becomes 128, while 1.0 gives 255.5 and still fits as 255.
std::uint32_t pack_color(const glm::vec4& c) {
  const glm::vec4 k = glm::clamp(c, 0.0f, 1.0f) * 255.0f + 0.5f;
  return static_cast<std::uint32_t>(k.r) | (static_cast<std::uint32_t>(k.g) << 8) |
         (static_cast<std::uint32_t>(k.b) << 16) | (static_cast<std::uint32_t>(k.a) << 24);
}

void UiBatch::set_texture(unsigned texture) {
  if (texture == texture_) return;
  texture_ = texture;
  // With no vertex added since the last change, that entry would cover nothing, so it is
  // overwritten: setting 3 and then 5 without drawing leaves a single start for 5.
  if (!starts_.empty() && starts_.back().first == vertices_.size())
    starts_.back().second = texture;
  else
    starts_.emplace_back(vertices_.size(), texture);
}

// Each start closes the range before it, and vertices ahead of the first start get texture 0. With
// 30 vertices and starts (6, 3) and (18, 0), the ranges are 0 to 6 with texture 0, 6 to 18 with 3,
// and 18 to 30 with 0.
std::vector<UiRange> UiBatch::ranges() const {
  std::vector<UiRange> out;
  std::size_t first = 0;
  unsigned texture = 0;
  for (const auto& [start, tex] : starts_) {
    if (start > first) out.push_back({first, start - first, texture});
    first = start;
    texture = tex;
  }
  if (vertices_.size() > first) out.push_back({first, vertices_.size() - first, texture});
  return out;
}

// A fan of 64 separate triangles around the centre. The same directions scale both the position
// and the texture coordinates, so a round cut of the texture shows undistorted.
void UiBatch::disc(glm::vec2 centre, float radius, glm::vec2 uv_centre, float uv_radius,
                   const glm::vec4& color) {
  if (color.a <= 0.0f || radius <= 0.0f) return;
  const std::uint32_t c = pack_color(color);
  constexpr int kSegments = 64;
  for (int i = 0; i < kSegments; ++i) {
    const float a0 = 6.2831853f * static_cast<float>(i) / kSegments;
    const float a1 = 6.2831853f * static_cast<float>(i + 1) / kSegments;
    const glm::vec2 d0(std::cos(a0), std::sin(a0)), d1(std::cos(a1), std::sin(a1));
    push(centre, uv_centre, c);
    push(centre + d0 * radius, uv_centre + d0 * uv_radius, c);
    push(centre + d1 * radius, uv_centre + d1 * uv_radius, c);
  }
}

// Empty or inverted boxes are dropped here, which lets callers pass a fill or clip that has shrunk
// to nothing.
void UiBatch::quad(glm::vec2 a, glm::vec2 b, glm::vec2 ua, glm::vec2 ub, const glm::vec4& color) {
  if (color.a <= 0.0f || b.x <= a.x || b.y <= a.y) return;
  const std::uint32_t c = pack_color(color);
  push(a, ua, c);
  push({b.x, a.y}, {ub.x, ua.y}, c);
  push(b, ub, c);
  push(a, ua, c);
  push(b, ub, c);
  push({a.x, b.y}, {ua.x, ub.y}, c);
}

void UiBatch::rect(glm::vec2 min, glm::vec2 max, const glm::vec4& color) {
  // All corners share one texture point, so the colour is constant over the rectangle.
  const glm::vec2 w = atlas_->white_uv();
  quad(min, max, w, w, color);
}

void UiBatch::segment(glm::vec2 a, glm::vec2 b, float width, const glm::vec4& color) {
  if (color.a <= 0.0f) return;
  const float len = glm::length(b - a);
  if (len < 1e-4f) return;
  // Half the width, along the line. It also pushes both ends outwards, giving square caps: (0, 0)
  // to (10, 0) at width 2 covers x from -1 to 11 and y from -1 to 1.
  const glm::vec2 d = (b - a) / len * (0.5f * width);
  const glm::vec2 n(-d.y, d.x);
  const glm::vec2 w = atlas_->white_uv();
  const std::uint32_t c = pack_color(color);
  const glm::vec2 p0 = a - d - n, p1 = b + d - n, p2 = b + d + n, p3 = a - d + n;
  push(p0, w, c);
  push(p1, w, c);
  push(p2, w, c);
  push(p0, w, c);
  push(p2, w, c);
  push(p3, w, c);
}

// Clipping to the sprite's own box cuts nothing off.
void UiBatch::sprite(const Sprite& s, glm::vec2 min, glm::vec2 max, const glm::vec4& color,
                     float scale) {
  sprite_clipped(s, min, max, color, scale, min, max);
}

void UiBatch::sprite_clipped(const Sprite& s, glm::vec2 min, glm::vec2 max, const glm::vec4& color,
                             float scale, glm::vec2 clip_min, glm::vec2 clip_max) {
  // Columns and rows of the nine slices (one slice when there is no border).
  float xs[4], ys[4], us[4], vs[4];
  int n = 2;
  xs[0] = min.x;
  ys[0] = min.y;
  us[0] = s.uv_min.x;
  vs[0] = s.uv_min.y;
  if (s.border > 0.0f) {
    const glm::vec2 size = max - min;
    // Capped at half the box so opposite borders never cross. With 16 border pixels at scale 2 in
    // a 40 by 100 box, b is min(32, 20, 50) = 20; the middle column then has no width and is
    // skipped below.
    const float b = std::min({s.border_pixels * scale, size.x * 0.5f, size.y * 0.5f});
    // On the texture side the border is a fraction of the sprite's span, independent of its size
    // on screen.
    const glm::vec2 db = (s.uv_max - s.uv_min) * s.border;
    xs[1] = min.x + b;
    xs[2] = max.x - b;
    ys[1] = min.y + b;
    ys[2] = max.y - b;
    us[1] = s.uv_min.x + db.x;
    us[2] = s.uv_max.x - db.x;
    vs[1] = s.uv_min.y + db.y;
    vs[2] = s.uv_max.y - db.y;
    n = 4;
  }
  xs[n - 1] = max.x;
  ys[n - 1] = max.y;
  us[n - 1] = s.uv_max.x;
  vs[n - 1] = s.uv_max.y;
  for (int j = 0; j + 1 < n; ++j)
    for (int i = 0; i + 1 < n; ++i) {
      glm::vec2 a(xs[i], ys[j]), b(xs[i + 1], ys[j + 1]);
      glm::vec2 ua(us[i], vs[j]), ub(us[i + 1], vs[j + 1]);
      // Clip the slice, interpolating its texture coordinates.
      const glm::vec2 ca = glm::max(a, clip_min), cb = glm::min(b, clip_max);
      if (cb.x <= ca.x || cb.y <= ca.y) continue;
      const glm::vec2 span = glm::max(b - a, glm::vec2(1e-6f));
      const glm::vec2 ta = (ca - a) / span, tb = (cb - a) / span;
      quad(ca, cb, ua + (ub - ua) * ta, ua + (ub - ua) * tb, color);
    }
}

// Sweeps from the middle of the max.y edge towards +x, as a fan that reaches the rectangle's edge.
// A sprite is stretched whole here, without its border slices; a null one gives plain colour.
void UiBatch::radial(const Sprite* s, glm::vec2 min, glm::vec2 max, const glm::vec4& color,
                     float amount) {
  amount = std::clamp(amount, 0.0f, 1.0f);
  if (amount <= 0.0f || color.a <= 0.0f) return;
  const glm::vec2 uv_min = s ? s->uv_min : atlas_->white_uv();
  const glm::vec2 uv_max = s ? s->uv_max : atlas_->white_uv();
  const glm::vec2 centre = (min + max) * 0.5f, half = (max - min) * 0.5f;
  auto at = [&](float turn) {
    // The point on the rectangle's edge in the direction of this turn.
    const float a = turn * 6.2831853f;
    const glm::vec2 d(std::sin(a), std::cos(a));
    // Stretches the unit direction until its longer component is 1. At an eighth of a turn (0.707,
    // 0.707) becomes (1, 1), the corner.
    const float k = 1.0f / std::max(std::abs(d.x), std::abs(d.y));
    const glm::vec2 local = d * k;  // on the [-1, 1] square
    return std::pair{centre + local * half, uv_min + (local * 0.5f + 0.5f) * (uv_max - uv_min)};
  };
  const std::uint32_t c = pack_color(color);
  const glm::vec2 uc = (uv_min + uv_max) * 0.5f;
  constexpr int kSteps = 48;
  // The step count follows the amount, 12 for a quarter turn; on a full turn the corners fall
  // exactly on steps 6, 18, 30 and 42.
  const int steps = std::max(1, static_cast<int>(std::ceil(amount * kSteps)));
  for (int i = 0; i < steps; ++i) {
    const float t0 = amount * static_cast<float>(i) / static_cast<float>(steps);
    const float t1 = amount * static_cast<float>(i + 1) / static_cast<float>(steps);
    const auto [p0, u0] = at(t0);
    const auto [p1, u1] = at(t1);
    push(centre, uc, c);
    // The later point goes first because the sweep runs from +y to +x; this gives the triangles
    // the same winding as quad().
    push(p1, u1, c);
    push(p0, u0, c);
  }
}

void UiBatch::rotated(const Sprite& s, glm::vec2 centre, glm::vec2 half, float radians,
                      const glm::vec4& color) {
  if (color.a <= 0.0f) return;
  const float cs = std::cos(radians), sn = std::sin(radians);
  auto p = [&](float x, float y) {
    const glm::vec2 l(x * half.x, y * half.y);
    // Positive angles turn +y towards +x, the same direction as radial().
    return centre + glm::vec2(l.x * cs + l.y * sn, -l.x * sn + l.y * cs);
  };
  const std::uint32_t c = pack_color(color);
  const glm::vec2 a = s.uv_min, b = s.uv_max;
  push(p(-1, -1), a, c);
  push(p(1, -1), {b.x, a.y}, c);
  push(p(1, 1), b, c);
  push(p(-1, -1), a, c);
  push(p(1, 1), b, c);
  push(p(-1, 1), {a.x, b.y}, c);
}

void UiBatch::text(std::string_view text, float size, bool bold, glm::vec2 min, glm::vec2 max,
                   TextAlign align, const glm::vec4& color) {
  if (color.a <= 0.0f) return;
  std::vector<GlyphQuad> quads;
  font_->layout(text, size, bold, min, max, align, quads);
  for (const GlyphQuad& q : quads) quad(q.min, q.max, q.uv_min, q.uv_max, color);
}

namespace {

TextAlign to_align(engine::Text::Align a) {
  switch (a) {
    case engine::Text::Align::Left:
      return TextAlign::Left;
    case engine::Text::Align::Right:
      return TextAlign::Right;
    default:
      return TextAlign::Center;
  }
}

}  // namespace

void build_scene_ui(const engine::Scene& scene, glm::vec2 drawable, UiBatch& batch,
                    UiReport* report, const MapHook& map_hook, const CameraImageHook& camera_hook) {
  const engine::Canvas* last_canvas = nullptr;
  CanvasMapping map;
  for (const engine::GameObject* o : engine::ui_draw_order(scene)) {
    const auto* rt = o->get_component<engine::RectTransform>();
    if (!rt) continue;
    const engine::Canvas* canvas = rt->canvas();
    if (!canvas) continue;
    // The mapping is refitted when the canvas differs from the previous object's, so a run of
    // objects on one canvas shares it.
    if (canvas != last_canvas) {
      map = CanvasMapping::fit(canvas->reference_resolution, drawable);
      last_canvas = canvas;
    }
    const engine::Rect r = rt->screen_rect();
    const glm::vec2 min = map.to_pixels(r.min), max = map.to_pixels(r.max);

    if (const auto* img = o->get_component<engine::Image>(); img && img->enabled()) {
      glm::vec4 color(glm::vec3(img->color), img->effective_alpha());
      if (const auto* button = o->get_component<engine::Button>()) {
        // A button that is not interactable is darkened and half faded even while pressed, since
        // this case is tested first.
        if (!button->interactable) {
          color = glm::vec4(glm::vec3(color) * 0.78f, color.a * 0.5f);
        } else if (button->pressed) {
          color = glm::vec4(glm::vec3(color) * 0.78f, color.a);
        }
      }
      // A name that is not found leaves s null, so the image is drawn as a plain rectangle; the
      // name is reported once, however many images use it.
      const Sprite* s = img->sprite.empty() ? nullptr : batch.find_sprite(img->sprite);
      if (!img->sprite.empty() && !s && report &&
          std::find(report->unknown_sprites.begin(), report->unknown_sprites.end(), img->sprite) ==
              report->unknown_sprites.end())
        report->unknown_sprites.push_back(img->sprite);
      const float fill = img->fill_amount();
      switch (img->fill) {
        case engine::Image::Fill::Radial:
          batch.radial(s, min, max, color, fill);
          break;
        case engine::Image::Fill::Horizontal:
        case engine::Image::Fill::Vertical: {
          // Partial fills cut the image instead of squeezing it: the slices are laid out for the
          // full box, and a 200 pixel width at fill 0.25 shows its first 50 pixels.
          glm::vec2 clip = max;
          if (img->fill == engine::Image::Fill::Horizontal)
            clip.x = min.x + (max.x - min.x) * fill;
          else
            clip.y = min.y + (max.y - min.y) * fill;
          if (s) {
            batch.sprite_clipped(*s, min, max, color, map.scale, min, clip);
          } else {
            batch.rect(min, clip, color);
          }
          break;
        }
        case engine::Image::Fill::None:
          if (s)
            batch.sprite(*s, min, max, color, map.scale);
          else
            batch.rect(min, max, color);
          break;
      }
    }
    if (map_hook)
      if (const auto* m = o->get_component<minimap::MapCanvasController>(); m && m->enabled())
        map_hook(*m, min, max, map.scale);
    if (camera_hook)
      if (const auto* c = o->get_component<engine::CameraImage>(); c && c->enabled())
        camera_hook(*c, min, max);
    // Text comes last, so it lies over the same object's image. Its size is in canvas units and
    // needs the canvas scale to match the box.
    if (const auto* text = o->get_component<engine::Text>();
        text && text->enabled() && !text->text.empty()) {
      const glm::vec4 color(glm::vec3(text->color), text->effective_alpha());
      batch.text(text->text, text->font_size * map.scale, text->bold, min, max,
                 to_align(text->align), color);
    }
  }
}

}  // namespace frontend
