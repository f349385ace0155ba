#pragma once
// The procedural textures a material can name. They are generated at start
// (no image files) and live as the layers of one texture array, so the
// renderer draws every shape with one texture bound.
//
// Each texture also has a mapping, chosen for what it shows:
//   Stretch - the face's 0..1 coordinates (markers, arrows, signs, the sky)
//   Metric  - metres along the face (tiles, grass, walls with windows), so a
//             long wall repeats its windows instead of stretching them
//   Road    - across the strip 0..1, along it in metres (lane markings)
// The material's texture scale and offset apply after the mapping.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace frontend {

enum class TextureMapping { Stretch = 0, Metric = 1, Road = 2 };

struct TextureInfo {
  std::string_view name;
  TextureMapping mapping;
  float metres_per_repeat;  // Metric and Road: the tile's length
  // Drawn instead on faces that look up (a building's roof), or empty.
  std::string_view top = {};
  // Its alpha cuts shapes out (an arrow, a soft shadow): drawn see-through.
  bool see_through = false;
};

// What the shader reads as a texture layer: the layer, plus 32 times the
// layer of its upward faces when it has one.
inline constexpr int kTopLayerFactor = 32;

inline constexpr int kTextureSize = 128;

// Every named texture; layer 0 is plain white (no texture).
const std::vector<TextureInfo>& texture_table();
// The layer of a name; -1 for an unknown name. The empty name is layer 0.
int texture_layer(std::string_view name);
// RGBA pixels of a layer, kTextureSize squared, rows from v = 0 upwards.
std::vector<std::uint8_t> texture_pixels(int layer);
// The next smaller mipmap level of square RGBA pixels `size` wide (a power
// of two above 1): each pixel the rounded mean of the four under it.
std::vector<std::uint8_t> next_mip_level(const std::vector<std::uint8_t>& rgba, int size);

}  // namespace frontend
