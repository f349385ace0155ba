#pragma once
// Draws a UiBatch over the frame: one texture (the atlas), one draw call.

#include <string>

#include <GLES3/gl3.h>
#include <glm/glm.hpp>

#include "frontend/atlas.hpp"
#include "frontend/ui_batch.hpp"

namespace frontend {

class UiRenderer {
 public:
  UiRenderer() = default;
  ~UiRenderer();
  UiRenderer(const UiRenderer&) = delete;
  UiRenderer& operator=(const UiRenderer&) = delete;

  bool init(const Atlas& atlas, std::string* error);
  void draw(const UiBatch& batch, glm::vec2 drawable);

 private:
  GLuint program_ = 0, texture_ = 0, vao_ = 0, buffer_ = 0;
  GLsizeiptr capacity_ = 0;
  GLint u_screen_ = -1, u_atlas_ = -1;
};

}  // namespace frontend
