#pragma once
// The sprites an Image can name, drawn procedurally into the atlas: panels
// and buttons (nine-sliced, so their corners keep their shape at any size),
// bars, discs and white icons that the Image's colour tints.

#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "frontend/atlas.hpp"

namespace frontend {

struct Sprite {
  std::string name;
  glm::vec2 uv_min{0.0f}, uv_max{0.0f};
  // Nine-slice border as a fraction of the cell (0: stretched whole), and
  // the border's size in canvas pixels when drawn.
  float border = 0.0f;
  float border_pixels = 0.0f;
};

class SpriteSheet {
 public:
  static constexpr int kCell = 96;
  // Draws every sprite into the atlas's sprite rows.
  void build(Atlas& atlas);
  // nullptr for an unknown name. The empty name is not a sprite (plain rect).
  const Sprite* find(std::string_view name) const;
  const std::vector<Sprite>& sprites() const { return sprites_; }
  // Every name that find() answers, aliases included.
  static std::vector<std::string> names();

 private:
  std::vector<Sprite> sprites_;
};

}  // namespace frontend
