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

}  // namespace frontend
