#pragma once
// Small OpenGL ES 3.0 helpers: shader programs and checked object handles.

#include <string>

#include <GLES3/gl3.h>

namespace frontend {

// Compiles and links a program; on failure returns 0 and puts the driver's
// log into `error`.
GLuint make_program(const char* vertex_source, const char* fragment_source, std::string* error);

// The first GL error since the last call, as text, or empty.
std::string gl_error_text();

// A picture drawn off screen (the minimap, the mirrors): a colour texture
// sampled linearly and clamped, with a depth buffer, behind one framebuffer.
struct RenderTarget {
  GLuint framebuffer = 0, color = 0, depth = 0;
  int width = 0, height = 0;

  // Makes the target `w` by `h`, remaking it only when the size changed;
  // true when it was (re)made and holds no picture yet.
  bool resize(int w, int h);
  void release();
};

}  // namespace frontend
