#pragma once
// Draws a DrawList with OpenGL ES 3.0: one instanced draw per shape and pass,
// every texture a layer of one array, lighting per vertex for the sun and per
// fragment for the few nearest lamps, linear fog, and a sky behind it all.
// Each pass uses a fragment shader made for it (so many lamps, night windows
// or not, the dome, wet under rain or dry), compiled the first time a frame
// needs it. Rain falls as streaks round the camera, all in one draw.

#include <array>
#include <map>
#include <string>

#include <GLES3/gl3.h>
#include <glm/glm.hpp>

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
  struct Uniforms {
    GLint view_proj, camera, sun_dir, sun_color, ambient, fog, fog_color, light_pos, light_dir,
        light_color, textures, sky_sun_dir, sky_sun_color, sky_fog, rain;
  };
  struct Program {
    GLuint id = 0;
    Uniforms u{};
  };
  // What a frame sets in every program it draws with.
  struct Frame {
    glm::mat4 view_proj{1.0f};
    glm::vec3 camera{0.0f}, sun_dir{0.0f}, sun_color{0.0f}, ambient{0.0f}, fog_color{0.0f};
    glm::vec2 fog{0.0f};
    float sky_fog = 0.0f;
    float rain = 0.0f;
    glm::vec3 sky_sun_color{0.0f};
    int lights = 0;
    std::array<glm::vec4, DrawList::kMaxLights> light_pos{}, light_dir{};
    std::array<glm::vec3, DrawList::kMaxLights> light_color{};
  };

  // The program for `lights` lamps, with night windows or not, or the
  // dome's (sky 1 by day, 2 at night), wet under rain or dry; made and
  // bound with the frame's uniforms. False (and said once) if it does not
  // compile.
  bool use(int lights, bool windows, int sky, bool wet);
  Program* make_variant(int lights, bool windows, int sky, bool wet, std::string* error);
  void upload(const DrawList& list);
  void draw_batches(const std::array<std::vector<Instance>, kMeshCount>& batches, GLintptr& offset,
                    bool draw = true);

  std::map<int, Program> programs_;
  Frame frame_;
  bool reported_compile_error_ = false;
  GLuint sky_program_ = 0;
  GLuint textures_ = 0;
  GLuint instance_buffer_ = 0;
  GLsizeiptr instance_capacity_ = 0;
  std::array<GLuint, kMeshCount> vao_{}, vertex_buffer_{}, index_buffer_{};
  std::array<GLsizei, kMeshCount> index_count_{};
  GLuint sky_vao_ = 0;
  GLuint rain_program_ = 0, rain_vao_ = 0;
  int draw_calls_ = 0;

  struct RainUniforms {
    GLint view_proj, camera, box, fall, fall_dir, color;
  } rain_u_{};
  struct SkyUniforms {
    GLint inverse_view_proj, camera, zenith, horizon, ground, sun_dir, sun_color;
  } sky_u_{};
};

}  // namespace frontend
