#pragma once
// One RGBA image holding everything the UI draws: the font's glyphs (white,
// coverage in alpha), the procedural sprites and a white texel for plain
// rectangles. One texture means the whole UI is one draw call.

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

namespace frontend {

struct Atlas {
  static constexpr int kWidth = 1024;
  static constexpr int kHeight = 1024;
  // Rows below kSpriteY hold the font, the rows above the sprites.
  static constexpr int kFontWidth = 1024;
  static constexpr int kFontHeight = 624;
  static constexpr int kSpriteY = 624;
  std::vector<std::uint8_t> rgba = std::vector<std::uint8_t>(kWidth * kHeight * 4, 0);

  // Centre of the white texel, in texture coordinates.
  glm::vec2 white_uv() const {
    return {(kWidth - 2 + 0.5f) / kWidth, (kHeight - 2 + 0.5f) / kHeight};
  }
  void put_white();
  // The pixels are only needed until the GPU has them.
  void release_pixels() { std::vector<std::uint8_t>().swap(rgba); }
};

}  // namespace frontend
