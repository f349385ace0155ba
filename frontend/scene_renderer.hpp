#pragma once
// Draws a DrawList with OpenGL ES 3.0: one instanced draw per shape and pass,
// every texture a layer of one array, lighting per vertex for the sun and per
// fragment for the few nearest lamps, linear fog, and a sky behind it all.

#include <array>
#include <string>

#include <GLES3/gl3.h>

#include "engine/core/scene.hpp"
#include "frontend/draw_list.hpp"

namespace frontend {

struct Viewport {
  int x = 0, y = 0, width = 1, height = 1;
};

class SceneRenderer {
 public:
  SceneRenderer() = default;
  ~SceneRenderer();
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  // Needs a current GL context. False with a message on failure.
  bool init(std::string* error);

  // Clears the viewport and draws the list with the scene's look; `seconds`
  // (game time) moves the falling rain.
  void draw(const DrawList& list, const engine::RenderSettings& look, const Viewport& viewport,
            bool sky = true, double seconds = 0.0);

  // Most rain streaks in a frame (a downpour).
  static constexpr int kRainStreaks = 700;

  int draw_calls() const { return draw_calls_; }

 private:
  void upload(const DrawList& list);
  void draw_batches(const std::array<std::vector<Instance>, kShapeCount>& batches,
                    GLintptr& offset);

  GLuint program_ = 0, sky_program_ = 0;
  GLuint textures_ = 0;
  GLuint instance_buffer_ = 0;
  GLsizeiptr instance_capacity_ = 0;
  std::array<GLuint, kShapeCount> vao_{}, vertex_buffer_{}, index_buffer_{};
  std::array<GLsizei, kShapeCount> index_count_{};
  GLuint sky_vao_ = 0;
  GLuint rain_program_ = 0, rain_vao_ = 0;
  int draw_calls_ = 0;

  struct Uniforms {
    GLint view_proj, camera, sun_dir, sun_color, ambient, fog, fog_color, light_count, light_pos,
        light_dir, light_color, textures, night, opaque, sky_layer, sky_sun_dir, sky_sun_color,
        rain;
  } u_{};
  struct RainUniforms {
    GLint view_proj, camera, box, fall, fall_dir, color;
  } rain_u_{};
  struct SkyUniforms {
    GLint inverse_view_proj, camera, zenith, horizon, ground, sun_dir, sun_color;
  } sky_u_{};
};

}  // namespace frontend
