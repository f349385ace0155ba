/*
 * Owns the OpenGL ES objects that put a UiBatch on the screen: a shader program, the atlas texture
 * and a vertex buffer that is refilled for each batch with vertices. init must succeed before
 * draw, and both, like the destructor, need the GL context to be current. draw uploads the whole
 * batch once and then makes one draw call for each texture range.
 */
#include "frontend/ui_renderer.hpp"

#include <algorithm>

#include "frontend/gl.hpp"

namespace frontend {
namespace {

// GLSL wants the version line first, so the raw string opens right before it. The shader maps
// pixels to clip space: with u_screen.x = 1280, x = 640 lands at 0. Both sides count y upwards, so
// nothing is flipped.
const char* kVertex = R"(#version 300 es
layout(location = 0) in vec2 a_pos;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
uniform vec2 u_screen;
out vec2 v_uv;
out vec4 v_color;
void main() {
  v_uv = a_uv;
  v_color = a_color;
  gl_Position = vec4(a_pos / u_screen * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* kFragment = R"(#version 300 es
precision mediump float;
uniform sampler2D u_atlas;
in vec2 v_uv;
in vec4 v_color;
out vec4 frag;
void main() {
  frag = texture(u_atlas, v_uv) * v_color;
}
)";

}  // namespace

// Handles start at 0, so after an init that stopped part way only what was made is deleted.
UiRenderer::~UiRenderer() {
  if (program_) glDeleteProgram(program_);
  if (texture_) glDeleteTextures(1, &texture_);
  if (buffer_) glDeleteBuffers(1, &buffer_);
  if (vao_) glDeleteVertexArrays(1, &vao_);
}

bool UiRenderer::init(const Atlas& atlas, std::string* error) {
  program_ = make_program(kVertex, kFragment, error);
  if (!program_) return false;
  u_screen_ = glGetUniformLocation(program_, "u_screen");
  u_atlas_ = glGetUniformLocation(program_, "u_atlas");
  glGenTextures(1, &texture_);
  glBindTexture(GL_TEXTURE_2D, texture_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, Atlas::kWidth, Atlas::kHeight, 0, GL_RGBA,
               GL_UNSIGNED_BYTE, atlas.rgba.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &buffer_);
  glBindVertexArray(vao_);
  // The vertex array records the buffer bound when each attribute pointer is set, so this bind
  // must come before them.
  glBindBuffer(GL_ARRAY_BUFFER, buffer_);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                        reinterpret_cast<void*>(offsetof(UiVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                        reinterpret_cast<void*>(offsetof(UiVertex, uv)));
  glEnableVertexAttribArray(2);
  // GL_TRUE scales the four bytes to 0..1 for the shader. Red is first in memory on a
  // little-endian machine, as pack_color puts it in the lowest byte.
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(UiVertex),
                        reinterpret_cast<void*>(offsetof(UiVertex, color)));
  glBindVertexArray(0);
  const std::string e = gl_error_text();
  if (!e.empty()) {
    if (error) *error = "UI set-up: " + e;
    return false;
  }
  return true;
}

void UiRenderer::draw(const UiBatch& batch, glm::vec2 drawable) {
  const auto& v = batch.vertices();
  if (v.empty()) return;
  glViewport(0, 0, static_cast<GLsizei>(drawable.x), static_cast<GLsizei>(drawable.y));
  // Without a depth test, the order of the vertices alone decides what lies on top.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  // Alpha has its own source factor of one, so an opaque frame stays opaque: 0.5 drawn over 1
  // gives 0.5 + 1 * 0.5 = 1.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(program_);
  glUniform2f(u_screen_, drawable.x, drawable.y);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture_);
  glUniform1i(u_atlas_, 0);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, buffer_);
  const auto bytes = static_cast<GLsizeiptr>(v.size() * sizeof(UiVertex));
  // Capacity only grows, to twice the need and at least 256 KB, so a slowly growing UI does not
  // change the buffer's size every frame.
  if (bytes > capacity_) capacity_ = std::max<GLsizeiptr>(bytes * 2, 256 * 1024);
  // Fresh storage spares the driver from waiting until the GPU has finished with the previous
  // vertices. It must precede the partial upload, which needs the space.
  glBufferData(GL_ARRAY_BUFFER, capacity_, nullptr, GL_STREAM_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, v.data());
  for (const UiRange& r : batch.ranges()) {
    glBindTexture(GL_TEXTURE_2D, r.texture ? r.texture : texture_);
    glDrawArrays(GL_TRIANGLES, static_cast<GLint>(r.first), static_cast<GLsizei>(r.count));
  }
  glBindVertexArray(0);
  glDisable(GL_BLEND);
}

}  // namespace frontend
