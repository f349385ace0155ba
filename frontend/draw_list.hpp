#pragma once
// What one frame draws of the 3D scene, gathered on the CPU: the chosen
// camera, the lights, and the visible meshes as per-shape instance batches.
// No GL here, so culling and batching are testable without a display.

#include <array>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/render_model.hpp"
#include "engine/core/scene.hpp"
#include "frontend/animation.hpp"
#include "frontend/meshes.hpp"

namespace frontend {

// The per-instance record the shader reads (std140-free, tightly packed).
struct Instance {
  glm::vec4 row0, row1, row2;  // the affine model matrix, row by row
  glm::vec4 color;
  glm::vec4 uv;      // texture scale xy, offset zw
  glm::vec4 params;  // texture layer, mapping, emissive, unlit
};
static_assert(sizeof(Instance) == 96);

struct View {
  glm::mat4 view{1.0f};
  glm::mat4 projection{1.0f};
  glm::vec3 position{0.0f};
  glm::vec3 forward{0.0f, 0.0f, 1.0f};
  float near_clip = 0.3f, far_clip = 500.0f;
  engine::CameraClear clear = engine::CameraClear::Skybox;
  glm::vec4 background{0.19f, 0.3f, 0.47f, 1.0f};
  bool from_scene = false;  // false: no active camera, a default view
  // The picture's height in pixels: what is only a few pixels across is
  // drawn with fewer facets, or not at all below one (0: draw everything in
  // full).
  float viewport_height = 0.0f;
};

// Below this radius on screen (pixels) a round shape's coarse mesh is drawn;
// below the smallest, a mesh that does not shine is not drawn.
inline constexpr float kCoarsePixels = 10.0f;
inline constexpr float kSmallestPixels = 0.75f;
// How much further than its light a lamp's shine on a wet road reaches,
// as a share of its range (the scene shader's wet look uses the same).
inline constexpr float kWetShineReach = 1.6f;

struct PointLight {
  glm::vec3 position;
  glm::vec3 direction;  // spot axis
  glm::vec3 color;      // times intensity
  float range;
  float cos_outer;  // -1 for a point light
};

struct Frustum {
  std::array<glm::vec4, 6> planes;  // inside: dot(plane.xyz, p) + plane.w >= 0
  static Frustum from(const glm::mat4& view_projection);
  bool sphere_visible(const glm::vec3& centre, float radius) const;
};

struct FrameStats {
  int meshes = 0;  // active mesh renderers seen
  int culled = 0;
  int batches = 0;
};

struct DrawList {
  static constexpr int kMaxLights = 4;
  View view;
  // Opaque meshes near to far: those no lamp of `lights` reaches, and those
  // one does (only they are shaded for the lamps, pixel by pixel).
  std::array<std::vector<Instance>, kMeshCount> opaque;
  std::array<std::vector<Instance>, kMeshCount> opaque_lit;
  std::array<std::vector<Instance>, kMeshCount> transparent;  // far to near
  // Large closed shapes the camera is inside (a sky dome): drawn inside out.
  std::array<std::vector<Instance>, kMeshCount> inside;
  // Opaque shapes wearing the sky (the dome), from inside or out: shaded
  // as the sky, with the sun or the stars.
  std::array<std::vector<Instance>, kMeshCount> sky;
  // The nearest kMaxLights lamps whose reach the camera sees. By day only
  // spot lights (headlights) count: the sun drowns a street lamp.
  std::vector<PointLight> lights;
  FrameStats stats;
  std::vector<std::string> unknown_textures;  // names no texture answers to

  void clear();
};

// A view matrix looking from `eye` at `target`, with the world's +x on the
// right when looking along +z (the mirror of a right-handed look-at), so
// front faces wind clockwise on screen.
glm::mat4 look_at(const glm::vec3& eye, const glm::vec3& target, const glm::vec3& up);

// The camera the player sees: among active, enabled cameras that are not
// offscreen the main one, else the one with the highest depth. Without any,
// a view over the scene.
View choose_view(const engine::Scene& scene, float aspect);
// What one camera sees, at this aspect ratio.
View camera_view(const engine::Camera& camera, float aspect);

// Gathers the visible meshes of the scene for `view`. `cull` false keeps
// everything (the minimap's top-down view does its own bounds).
void build_draw_list(const engine::Scene& scene, const Animation& animation, const View& view,
                     DrawList& out, bool gather_lights = true);

// An orthographic top-down view centred on a point, `half_extent` metres
// from the centre to the sides, screen up along the heading (radians about
// +y, 0 facing +z, a quarter turn facing +x).
View top_down_view(const glm::vec3& centre, glm::vec2 half_extent, float heading_radians);

}  // namespace frontend
