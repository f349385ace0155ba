#pragma once
// Text with stb_truetype: the regular and bold faces baked at two sizes into
// the atlas (small text from the small bake stays crisp), laid out in
// rectangles with word wrap and alignment. Sizes are em sizes in pixels.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "frontend/atlas.hpp"

namespace frontend {

enum class TextAlign { Left, Center, Right };

struct GlyphQuad {
  glm::vec2 min, max;        // pixels, y up
  glm::vec2 uv_min, uv_max;  // uv_min at min
};

// UTF-8 to code points; malformed bytes read as '?'.
std::vector<char32_t> decode_utf8(std::string_view text);

class Font {
 public:
  Font();
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // Reads the two faces (bold may be empty: the regular face is used) and
  // bakes them into the atlas's font rows.
  bool load(const std::string& regular_path, const std::string& bold_path, Atlas& atlas,
            std::string* error);
  bool loaded() const { return loaded_; }

  float line_height(float size) const;
  float line_width(std::string_view text, float size, bool bold) const;
  // Splits at '\n' and wraps at spaces so no line is wider than max_width
  // (a single word wider than that stays whole). max_width <= 0: no wrap.
  std::vector<std::string> wrap(std::string_view text, float size, bool bold,
                                float max_width) const;
  // Quads of the text inside the rectangle (pixels, y up), lines centred
  // vertically as a block, aligned horizontally.
  void layout(std::string_view text, float size, bool bold, glm::vec2 rect_min, glm::vec2 rect_max,
              TextAlign align, std::vector<GlyphQuad>& out) const;

 private:
  struct Face;
  const Face& face(bool bold, float size) const;
  std::array<Face*, 4> faces_{};  // regular small, regular large, bold small, bold large
  bool loaded_ = false;
};

}  // namespace frontend
