/*
 * Draws a frame of a 3D scene with OpenGL ES from lists of mesh instances, grouped by kind and
 * shape. Set-up builds the textures, meshes and fixed programs once; drawing then turns the look
 * settings into one shared frame record, uploads the instances into one buffer and runs a pass per
 * group. Each pass picks a shader variant, compiled on first need, and walks the buffer with a
 * running byte offset. That offset fits only while the upload and the passes take the groups in
 * the same order. The sky box follows the solid groups, and rain comes last.
 */
#include "frontend/scene_renderer.hpp"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <glm/gtc/type_ptr.hpp>

#include "frontend/gl.hpp"
#include "frontend/meshes.hpp"
#include "frontend/textures.hpp"

namespace frontend {
namespace {

// The three i_row vectors are the rows of a 3x4 world matrix. Dividing the normal by the squared
// column lengths keeps it right under uneven scaling. i_params.x packs two texture layers: 69 is
// top 2 and base 5, so faces pointing up in the mesh's own space use layer 2 and the rest layer 5,
// while top 0 means no separate one. Mapping 1 scales the texture coordinates by the instance's
// size, so a larger box repeats its texture instead of stretching it; mapping 2 does so only along
// the longer horizontal side.
const char* kVertex = R"(
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 i_row0;
layout(location = 4) in vec4 i_row1;
layout(location = 5) in vec4 i_row2;
layout(location = 6) in vec4 i_color;
layout(location = 7) in vec4 i_uv;
layout(location = 8) in vec4 i_params;
uniform mat4 u_view_proj;
uniform vec3 u_sun_dir;
uniform vec3 u_sun_color;
uniform vec3 u_ambient;
out vec4 v_color;
out vec3 v_uv;
out vec3 v_light;
out vec3 v_world;
out vec3 v_normal;
out float v_fog_on;
out float v_lamps;
void main() {
  vec4 p = vec4(a_pos, 1.0);
  vec3 world = vec3(dot(i_row0, p), dot(i_row1, p), dot(i_row2, p));
  vec3 c0 = vec3(i_row0.x, i_row1.x, i_row2.x);
  vec3 c1 = vec3(i_row0.y, i_row1.y, i_row2.y);
  vec3 c2 = vec3(i_row0.z, i_row1.z, i_row2.z);
  vec3 s = vec3(length(c0), length(c1), length(c2));
  vec3 ns = a_normal / max(s * s, vec3(1e-8));
  vec3 n = normalize(c0 * ns.x + c1 * ns.y + c2 * ns.z);
  vec2 uv = a_uv;
  float mapping = i_params.y;
  if (mapping > 0.5 && mapping < 1.5) {
    vec3 q = (a_pos + 0.5) * s;
    vec3 an = abs(a_normal);
    uv = an.y > 0.5 ? q.xz : (an.x > an.z ? q.zy : q.xy);
  } else if (mapping > 1.5) {
    uv = s.x <= s.z ? vec2(a_pos.x + 0.5, (a_pos.z + 0.5) * s.z)
                    : vec2(a_pos.z + 0.5, (a_pos.x + 0.5) * s.x);
  }
  float top = floor(i_params.x / 32.0);
  float layer = i_params.x - top * 32.0;
  if (top > 0.5 && a_normal.y > 0.5) layer = top;
  v_uv = vec3(uv * i_uv.xy + i_uv.zw, layer);
  float glow = clamp(i_params.z + i_params.w, 0.0, 1.0);
  float facing = dot(n, u_sun_dir);
  // Sun, a soft fill from the opposite side and a sky/ground hemisphere, so
  // faces turned away from the sun keep their shape.
  vec3 sun = u_sun_color * (0.85 * max(facing, 0.0) + 0.2 * max(-facing, 0.0));
  vec3 ambient = u_ambient * (1.05 + 0.25 * n.y);
  v_light = mix(ambient + sun, vec3(1.0), glow);
  v_lamps = 1.0 - glow;
  // What shines by itself (unlit) shows through the fog.
  v_fog_on = i_params.w < 0.5 ? 1.0 : 0.0;
  v_color = i_color;
  v_world = world;
  v_normal = n;
  gl_Position = u_view_proj * vec4(world, 1.0);
  // The sky dome stands just inside the far plane wherever the camera is and
  // however short the view reaches; left at its own distance, the far plane
  // would cut it open and leave a slab of bare background in the sky.
#if SKY
  gl_Position.z = gl_Position.w * 0.99999;
#endif
}
)";

// One fragment shader, specialised before compiling: the software renderer
// runs both sides of every branch, so each pass gets only what it draws.
//   LIGHTS  - the lamps and headlights this frame shades per pixel (0 to 4)
//   WINDOWS - night over opaque surfaces: window cells light up
//   SKY     - the dome: 1 by day (the sun and its glow), 2 at night (stars
//             and a pale moon where the sun would be)
//   WET     - rain: upward faces darken and shine, the dome clouds over;
//             dry frames never compile or run it
const char* kFragment = R"(
precision highp float;
precision mediump sampler2DArray;
uniform sampler2DArray u_textures;
uniform vec3 u_fog_color;
uniform vec3 u_camera;
// Fog from where it starts, and one over its depth (0: no fog).
uniform vec2 u_fog;
#if WET
uniform float u_rain;
#endif
in vec4 v_color;
in vec3 v_uv;
in vec3 v_light;
in vec3 v_world;
in vec3 v_normal;
in float v_fog_on;
in float v_lamps;
out vec4 frag;
#if SKY
uniform vec3 u_sky_sun_dir;
uniform vec3 u_sky_sun_color;
uniform float u_sky_fog;
#endif
#if LIGHTS > 0
uniform vec4 u_light_pos[LIGHTS];
uniform vec4 u_light_dir[LIGHTS];
uniform vec3 u_light_color[LIGHTS];
#endif
void main() {
  vec4 tex = texture(u_textures, v_uv);
  vec4 base = tex * v_color;
#if SKY
  vec3 dir = normalize(v_world - u_camera);
  float sun = max(dot(dir, u_sky_sun_dir), 0.0);
#if WET
  vec3 cloud = base.rgb;
#endif
#if SKY == 1
  base.rgb += u_sky_sun_color * (smoothstep(0.9985, 0.9992, sun) * 1.5 + pow(sun, 24.0) * 0.25);
#if WET
  // Rain clouds: a flat grey over the sun.
  base.rgb = mix(base.rgb, vec3(dot(cloud, vec3(0.3, 0.5, 0.2))) * 0.72, u_rain);
#endif
#else
  vec3 cell = floor(dir * 160.0);
  float star = step(0.9965, fract(sin(dot(cell, vec3(12.9898, 78.233, 37.719))) * 43758.5453));
  base.rgb = base.rgb * 0.13 + vec3(0.85, 0.88, 1.0) * star * smoothstep(0.05, 0.3, dir.y) +
             vec3(0.75, 0.78, 0.85) * smoothstep(0.9990, 0.9994, sun);
#if WET
  // Rain clouds hide the stars and the moon.
  base.rgb = mix(base.rgb, cloud * 0.1, u_rain);
#endif
#endif
  // Hazy towards its horizon, clear overhead.
  float fog = mix(1.0, smoothstep(0.0, 0.35, dir.y), u_sky_fog);
  frag = vec4(mix(u_fog_color, base.rgb * v_light, fog), base.a);
#else
  vec3 light = v_light;
#if WINDOWS
  // Opaque textures mark what glows at night (lit windows) in their alpha;
  // every window cell draws its own chance of being lit.
  float cell = fract(sin(dot(floor(v_uv.xy), vec2(12.9898, 78.233))) * 43758.5453);
  float lit = smoothstep(0.1, 0.4, 1.0 - tex.a) * step(0.45, cell);
  base = vec4(mix(base.rgb, vec3(1.0, 0.84, 0.55), lit), 1.0);
  light = mix(light, vec3(1.1), lit);
#endif
#if LIGHTS > 0
  vec3 n = normalize(v_normal);
  for (int i = 0; i < LIGHTS; ++i) {
    vec3 to_light = u_light_pos[i].xyz - v_world;
    float d = length(to_light);
    float att = clamp(1.0 - d / u_light_pos[i].w, 0.0, 1.0);
    vec3 l = to_light / max(d, 1e-4);
    float cos_outer = u_light_dir[i].w;
    float spot = cos_outer < -0.5 ? 1.0
        : smoothstep(cos_outer, mix(cos_outer, 1.0, 0.35), dot(-l, u_light_dir[i].xyz));
    float diffuse = 0.35 + 0.65 * max(dot(n, l), 0.0);
    light += u_light_color[i] * (att * att * spot * diffuse * v_lamps);
  }
#endif
  float dist = length(v_world - u_camera);
#if WET
  vec3 sheen = vec3(0.0);
  if (v_lamps > 0.0 && v_normal.y > 0.8) {
    // A wet road: darker where the water soaks it, and a mirror of the grey
    // sky at low angles and of the lamps and headlights along it.
    vec3 wn = normalize(v_normal);
    vec3 to_eye = (u_camera - v_world) / max(dist, 1e-4);
    float wet = u_rain * v_lamps;
    base.rgb *= 1.0 - 0.4 * wet;
    float fresnel = pow(1.0 - max(dot(wn, to_eye), 0.0), 4.0);
    sheen = u_fog_color * (fresnel * 0.45 * wet);
#if LIGHTS > 0
    for (int i = 0; i < LIGHTS; ++i) {
      vec3 to_light = u_light_pos[i].xyz - v_world;
      float d = length(to_light);
      float att = clamp(1.0 - d / (1.6 * u_light_pos[i].w), 0.0, 1.0);
      vec3 h = normalize(to_light / max(d, 1e-4) + to_eye);
      sheen += u_light_color[i] * (att * pow(max(dot(wn, h), 0.0), 60.0) * 0.8 * wet);
    }
#endif
  }
#else
  const vec3 sheen = vec3(0.0);
#endif
  float fog = clamp(1.0 - (dist - u_fog.x) * u_fog.y * v_fog_on, 0.0, 1.0);
  frag = vec4(mix(u_fog_color, base.rgb * light + sheen, fog), base.a);
#endif
}
)";

// With z equal to w the depth is exactly 1.0, the value the depth buffer is cleared to. Under
// GL_LEQUAL the sky therefore passes only where nothing has been drawn.
const char* kSkyVertex = R"(#version 300 es
layout(location = 0) in vec2 a_pos;
out vec2 v_ndc;
void main() {
  v_ndc = a_pos;
  gl_Position = vec4(a_pos, 1.0, 1.0);
}
)";

// Finds the view direction of a pixel by taking its point on the far plane back into the world and
// subtracting the camera. The square root makes the colour change fastest near the horizon: a
// height of 0.25 is already halfway to the zenith colour. The high power of the sun term is the
// disc, the low one its wide glow.
const char* kSkyFragment = R"(#version 300 es
precision highp float;
uniform mat4 u_inverse_view_proj;
uniform vec3 u_camera;
uniform vec3 u_zenith;
uniform vec3 u_horizon;
uniform vec3 u_ground;
uniform vec3 u_sun_dir;
uniform vec3 u_sun_color;
in vec2 v_ndc;
out vec4 frag;
void main() {
  vec4 far_point = u_inverse_view_proj * vec4(v_ndc, 1.0, 1.0);
  vec3 dir = normalize(far_point.xyz / far_point.w - u_camera);
  float up = dir.y;
  vec3 c = up >= 0.0 ? mix(u_horizon, u_zenith, sqrt(up)) : mix(u_horizon, u_ground, sqrt(-up));
  float sun = max(dot(dir, u_sun_dir), 0.0);
  c += u_sun_color * (pow(sun, 600.0) * 2.0 + pow(sun, 12.0) * 0.15);
  frag = vec4(c, 1.0);
}
)";

// Rain: streaks fixed in the world in a box that wraps round the camera, so
// that they stay put as the camera moves and fall at their own pace. Each
// streak is a thin quad along its fall, turned to face the camera; six
// vertices a streak, all of them in one draw.
const char* kRainVertex = R"(#version 300 es
layout(location = 0) in vec4 a_seed;  // x, z, height, length in 0..1
layout(location = 1) in float a_corner;
uniform mat4 u_view_proj;
uniform vec3 u_camera;
uniform vec3 u_box;        // the box of rain round the camera
uniform vec3 u_fall;       // how far the rain has fallen, within one box
uniform vec3 u_fall_dir;
out float v_alpha;
void main() {
  vec3 start = a_seed.xzy * u_box + u_fall;
  vec3 below = u_box * vec3(0.5, 0.6, 0.5);  // more of the box under the eye than over it
  vec3 rel = mod(start - u_camera + below, u_box) - below;
  vec3 top = u_camera + rel;
  vec3 along = u_fall_dir * (0.5 + 0.5 * a_seed.w);
  vec3 to_eye = normalize(u_camera - top);
  vec3 side = normalize(cross(along, to_eye)) * 0.014;
  float t = (a_corner == 1.0 || a_corner == 2.0 || a_corner == 4.0) ? 1.0 : 0.0;
  float s = (a_corner == 2.0 || a_corner == 4.0 || a_corner == 5.0) ? 1.0 : -1.0;
  vec3 world = top + along * t + side * s;
  float d = length(rel);
  // Faint far off, and none right at the lens where a streak would fill the view.
  v_alpha = smoothstep(1.5, 4.0, d) * (1.0 - smoothstep(8.0, 13.0, d)) * (0.4 + 0.6 * t);
  gl_Position = u_view_proj * vec4(world, 1.0);
}
)";

// The alpha of the tint is an upper bound that the vertex stage scales down. By day a streak at
// middle distance runs from 0.18 at its upper end to 0.45 at its lower end.
const char* kRainFragment = R"(#version 300 es
precision mediump float;
uniform vec4 u_color;
in float v_alpha;
out vec4 frag;
void main() {
  frag = vec4(u_color.rgb, u_color.a * v_alpha);
}
)";

}  // namespace

// Needs the GL context that made these objects to be current. The destructor also cleans up after
// an init that stopped early, hence the checks for names never made; the glDelete calls on arrays
// skip zero names by themselves.
SceneRenderer::~SceneRenderer() {
  for (auto& [key, p] : programs_) glDeleteProgram(p.id);
  if (sky_program_) glDeleteProgram(sky_program_);
  if (rain_program_) glDeleteProgram(rain_program_);
  if (rain_vao_) glDeleteVertexArrays(1, &rain_vao_);
  if (textures_) glDeleteTextures(1, &textures_);
  if (instance_buffer_) glDeleteBuffers(1, &instance_buffer_);
  glDeleteVertexArrays(kMeshCount, vao_.data());
  glDeleteBuffers(kMeshCount, vertex_buffer_.data());
  glDeleteBuffers(kMeshCount, index_buffer_.data());
  if (sky_vao_) glDeleteVertexArrays(1, &sky_vao_);
}

// Call it once, with a current GL context, before the first draw. On false the renderer is not
// ready to draw, and what was made so far is left for the destructor.
bool SceneRenderer::init(std::string* error) {
  sky_program_ = make_program(kSkyVertex, kSkyFragment, error);
  if (!sky_program_) return false;
  rain_program_ = make_program(kRainVertex, kRainFragment, error);
  if (!rain_program_) return false;
  auto loc = [&](GLuint p, const char* name) { return glGetUniformLocation(p, name); };
  // The locations are filled in by position, so this order must follow the members of the struct.
  rain_u_ = {loc(rain_program_, "u_view_proj"), loc(rain_program_, "u_camera"),
             loc(rain_program_, "u_box"),       loc(rain_program_, "u_fall"),
             loc(rain_program_, "u_fall_dir"),  loc(rain_program_, "u_color")};
  sky_u_ = {loc(sky_program_, "u_inverse_view_proj"),
            loc(sky_program_, "u_camera"),
            loc(sky_program_, "u_zenith"),
            loc(sky_program_, "u_horizon"),
            loc(sky_program_, "u_ground"),
            loc(sky_program_, "u_sun_dir"),
            loc(sky_program_, "u_sun_color")};

  // Textures: every named texture one layer, with mipmaps.
  const int layers = static_cast<int>(texture_table().size());
  glGenTextures(1, &textures_);
  glBindTexture(GL_TEXTURE_2D_ARRAY, textures_);
  // The smaller levels are made here rather than by the driver, which the
  // software renderer does slowly enough to hold up the first frame.
  int levels = 1;
  while ((kTextureSize >> (levels - 1)) > 1) ++levels;
  // Immutable storage fixes the number of levels up front, so the loop above counts down to a 1x1
  // level: a size of 256 would give 9 levels.
  glTexStorage3D(GL_TEXTURE_2D_ARRAY, levels, GL_RGBA8, kTextureSize, kTextureSize, layers);
  for (int l = 0; l < layers; ++l) {
    std::vector<std::uint8_t> px = texture_pixels(l);
    // Each level is made from the one before, which is why px is overwritten and next_mip_level
    // gets size * 2, the side of the level it reads. Level 0 is uploaded as it comes.
    for (int level = 0, size = kTextureSize; level < levels; ++level, size /= 2) {
      if (level > 0) px = next_mip_level(px, size * 2);
      glTexSubImage3D(GL_TEXTURE_2D_ARRAY, level, 0, 0, l, size, size, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                      px.data());
    }
  }
  // Filters within the nearest mip level without blending two levels, which halves the texel reads
  // of a full trilinear filter.
  glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
  glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // Repeating is needed because the vertex shader makes coordinates well beyond 1 for large
  // surfaces.
  glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, GL_REPEAT);

  // Meshes, one VAO per shape; instance attributes are pointed per batch.
  glGenVertexArrays(kMeshCount, vao_.data());
  glGenBuffers(kMeshCount, vertex_buffer_.data());
  glGenBuffers(kMeshCount, index_buffer_.data());
  glGenBuffers(1, &instance_buffer_);
  for (int s = 0; s < kMeshCount; ++s) {
    const MeshData mesh = make_mesh(s);
    glBindVertexArray(vao_[s]);
    glBindBuffer(GL_ARRAY_BUFFER, vertex_buffer_[s]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.vertices.size() * sizeof(Vertex)),
                 mesh.vertices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, uv)));
    // The element buffer binding belongs to the VAO, so it has to be made while this shape's VAO
    // is bound. Drawing then needs only the VAO.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, index_buffer_[s]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(std::uint16_t)),
                 mesh.indices.data(), GL_STATIC_DRAW);
    // Kept for the draw call. The indices are 16 bits wide, which limits how many vertices one
    // shape can address and must match GL_UNSIGNED_SHORT there.
    index_count_[s] = static_cast<GLsizei>(mesh.indices.size());
    glBindBuffer(GL_ARRAY_BUFFER, instance_buffer_);
    // A divisor of 1 moves these six attributes on once per instance, not per vertex. They match
    // locations 3 to 8 in the vertex shader.
    for (GLuint a = 3; a <= 8; ++a) {
      glEnableVertexAttribArray(a);
      glVertexAttribDivisor(a, 1);
    }
  }
  // Unbound so that later buffer and attribute calls cannot alter the last shape's VAO.
  glBindVertexArray(0);

  // One triangle larger than the screen: its long edge runs through the corner (1, 1), so the
  // whole view is covered without a diagonal seam between two triangles.
  const float tri[] = {-1.0f, -1.0f, 3.0f, -1.0f, -1.0f, 3.0f};
  GLuint sky_buffer = 0;
  glGenVertexArrays(1, &sky_vao_);
  glGenBuffers(1, &sky_buffer);
  glBindVertexArray(sky_vao_);
  glBindBuffer(GL_ARRAY_BUFFER, sky_buffer);
  glBufferData(GL_ARRAY_BUFFER, sizeof(tri), tri, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  glBindVertexArray(0);
  // The VAO keeps the buffer alive; the name can go.
  glDeleteBuffers(1, &sky_buffer);

  // The rain's streaks, scattered once: a seed and a corner per vertex.
  struct RainVertex {
    // The same for all six vertices of a streak, so that they agree on where it is and how long it
    // is.
    glm::vec4 seed;
    // A number from 0 to 5 that the shader compares exactly. Corners 1, 2 and 4 are the lower end,
    // and 2, 4 and 5 the positive side, which makes the triangles 0-1-2 and 3-4-5.
    float corner;
  };
  std::vector<RainVertex> streaks;
  streaks.reserve(kRainStreaks * 6);
  // A fixed start gives the same scatter of streaks on each run.
  std::uint32_t state = 0x9e3779b9u;
  // A linear congruential generator that relies on unsigned wrap-around. The low 8 bits are
  // dropped because they vary least; the 24 left fit a float exactly and give values from 0 up to,
  // but not including, 1.
  auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
  };
  for (int i = 0; i < kRainStreaks; ++i) {
    const glm::vec4 seed(next(), next(), next(), next());
    // The six vertices of a streak lie next to each other, so drawing the first n * 6 vertices
    // gives n whole streaks.
    for (int c = 0; c < 6; ++c) streaks.push_back({seed, static_cast<float>(c)});
  }
  GLuint rain_buffer = 0;
  glGenVertexArrays(1, &rain_vao_);
  glGenBuffers(1, &rain_buffer);
  glBindVertexArray(rain_vao_);
  glBindBuffer(GL_ARRAY_BUFFER, rain_buffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(streaks.size() * sizeof(RainVertex)),
               streaks.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, sizeof(RainVertex),
                        reinterpret_cast<void*>(offsetof(RainVertex, seed)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 1, GL_FLOAT, GL_FALSE, sizeof(RainVertex),
                        reinterpret_cast<void*>(offsetof(RainVertex, corner)));
  glBindVertexArray(0);
  glDeleteBuffers(1, &rain_buffer);

  // The plain daylight program, which the first frame needs: a driver that
  // cannot build it says so here.
  if (!make_variant(0, false, 0, false, error)) return false;

  // Errors are looked for once after all the set-up rather than after each call, so the text does
  // not tell which step caused them.
  const std::string e = gl_error_text();
  if (!e.empty()) {
    if (error) *error = "renderer set-up: " + e;
    return false;
  }
  return true;
}

namespace {
// Packs a variant into one number without overlap: lights in bits 0 to 2, windows in bit 3, sky in
// bits 4 and 5, wet in bit 6. Three lights with windows in the rain are 3 + 8 + 64 = 75, and the
// dry night dome is 32. More than 7 lights would run into the windows bit.
int variant_key(int lights, bool windows, int sky, bool wet) {
  return lights | (windows ? 8 : 0) | (sky << 4) | (wet ? 64 : 0);
}
}  // namespace

// Returns the cached program for a variant or builds and stores it. A failed build gives null and
// is not stored, so the next request for that variant tries to compile again.
SceneRenderer::Program* SceneRenderer::make_variant(int lights, bool windows, int sky, bool wet,
                                                    std::string* error) {
  const int key = variant_key(lights, windows, sky, wet);
  if (auto it = programs_.find(key); it != programs_.end()) return &it->second;
  // The version line must come first in a GLSL ES shader, so it is added here with the defines
  // after it, and the shared source carries none of its own.
  const std::string source = "#version 300 es\n#define LIGHTS " + std::to_string(lights) +
                             "\n#define WINDOWS " + (windows ? "1" : "0") + "\n#define SKY " +
                             std::to_string(sky) + "\n#define WET " + (wet ? "1" : "0") + "\n" +
                             kFragment;
  Program p;
  // The dome's vertices are placed at the far plane, so the vertex stage
  // knows the sky variant too.
  const std::string vertex = "#version 300 es\n#define SKY " + std::to_string(sky) + "\n" + kVertex;
  p.id = make_program(vertex.c_str(), source.c_str(), error);
  if (!p.id) return nullptr;
  auto loc = [&](const char* name) { return glGetUniformLocation(p.id, name); };
  // Again filled by position. A uniform the variant leaves out, such as u_sky_fog with SKY 0, gets
  // location -1, and GL ignores values sent there.
  p.u = {loc("u_view_proj"),     loc("u_camera"),      loc("u_sun_dir"),   loc("u_sun_color"),
         loc("u_ambient"),       loc("u_fog"),         loc("u_fog_color"), loc("u_light_pos"),
         loc("u_light_dir"),     loc("u_light_color"), loc("u_textures"),  loc("u_sky_sun_dir"),
         loc("u_sky_sun_color"), loc("u_sky_fog"),     loc("u_rain")};
  return &programs_.emplace(key, p).first->second;
}

// Makes a variant current and gives it the values of this frame. Uniforms belong to each program,
// so they are sent again at every switch. Reads frame_, which draw must have filled. On false the
// caller has to skip its draw calls.
bool SceneRenderer::use(int lights, bool windows, int sky, bool wet) {
  std::string why;
  const Program* p = make_variant(lights, windows, sky, wet, &why);
  if (!p) {
    // A broken variant would fail on each frame that needs it, so only the first failure is
    // printed, whichever variant it comes from.
    if (!reported_compile_error_)
      std::fprintf(stderr, "frontend: a scene shader does not compile: %s\n", why.c_str());
    reported_compile_error_ = true;
    return false;
  }
  const Frame& f = frame_;
  const Uniforms& u = p->u;
  glUseProgram(p->id);
  glUniformMatrix4fv(u.view_proj, 1, GL_FALSE, glm::value_ptr(f.view_proj));
  glUniform3fv(u.camera, 1, glm::value_ptr(f.camera));
  glUniform3fv(u.sun_dir, 1, glm::value_ptr(f.sun_dir));
  glUniform3fv(u.sun_color, 1, glm::value_ptr(f.sun_color));
  glUniform3fv(u.ambient, 1, glm::value_ptr(f.ambient));
  glUniform2fv(u.fog, 1, glm::value_ptr(f.fog));
  glUniform3fv(u.fog_color, 1, glm::value_ptr(f.fog_color));
  // Texture unit 0, the one draw binds the texture array to.
  glUniform1i(u.textures, 0);
  // The count equals the LIGHTS the variant was compiled with, so the shader's arrays are filled
  // completely. With 0 they do not exist.
  if (lights > 0) {
    glUniform4fv(u.light_pos, lights, glm::value_ptr(f.light_pos[0]));
    glUniform4fv(u.light_dir, lights, glm::value_ptr(f.light_dir[0]));
    glUniform3fv(u.light_color, lights, glm::value_ptr(f.light_color[0]));
  }
  if (wet) glUniform1f(u.rain, f.rain);
  if (sky > 0) {
    // The dome has names of its own for the sun, and its colour is the undimmed one: its shader
    // applies night and rain itself.
    glUniform3fv(u.sky_sun_dir, 1, glm::value_ptr(f.sun_dir));
    glUniform3fv(u.sky_sun_color, 1, glm::value_ptr(f.sky_sun_color));
    glUniform1f(u.sky_fog, f.sky_fog);
  }
  return true;
}

// Puts all instances of the frame end to end in one buffer: group by group, and by shape within a
// group. Must run before the passes, which find their data by adding up the same sizes.
void SceneRenderer::upload(const DrawList& list) {
  std::size_t total = 0;
  for (int s = 0; s < kMeshCount; ++s)
    total += list.opaque_lit[s].size() + list.opaque[s].size() + list.inside[s].size() +
             list.sky[s].size() + list.transparent[s].size();
  const auto bytes = static_cast<GLsizeiptr>(total * sizeof(Instance));
  glBindBuffer(GL_ARRAY_BUFFER, instance_buffer_);
  // Grows by half as much again so that a slowly growing scene does not resize each frame: 100000
  // bytes reserve 150000, while 40000 reserve the minimum of 65536.
  if (bytes > instance_capacity_) {
    instance_capacity_ = std::max<GLsizeiptr>(bytes + bytes / 2, 64 * 1024);
  }
  // Orphan the old storage so the driver need not wait for last frame.
  glBufferData(GL_ARRAY_BUFFER, instance_capacity_, nullptr, GL_STREAM_DRAW);
  GLintptr offset = 0;
  // This order has to stay the same as that of the pass calls in draw; a group moved in one place
  // only would be drawn with another group's instances.
  for (const auto* group :
       {&list.opaque_lit, &list.opaque, &list.inside, &list.sky, &list.transparent})
    for (const auto& batch : *group) {
      if (batch.empty()) continue;
      const auto n = static_cast<GLsizeiptr>(batch.size() * sizeof(Instance));
      glBufferSubData(GL_ARRAY_BUFFER, offset, n, batch.data());
      offset += n;
    }
}

// Draws one group, one instanced call per shape in use, and moves offset past it. With draw false
// it only moves the offset, so that a group whose shader failed does not shift the data of those
// after it.
void SceneRenderer::draw_batches(const std::array<std::vector<Instance>, kMeshCount>& batches,
                                 GLintptr& offset, bool draw) {
  for (int s = 0; s < kMeshCount; ++s) {
    const auto& batch = batches[s];
    if (batch.empty()) continue;
    if (draw) {
      glBindVertexArray(vao_[s]);
      // glVertexAttribPointer takes the buffer bound at that moment, so this comes first.
      glBindBuffer(GL_ARRAY_BUFFER, instance_buffer_);
      // The attributes are pointed anew for each batch, since the plain instanced call has no
      // first instance to start from. An Instance must begin with six vec4 in the order of
      // locations 3 to 8; the fifth, i_uv, starts 64 bytes in.
      for (GLuint a = 0; a < 6; ++a)
        glVertexAttribPointer(
            3 + a, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
            reinterpret_cast<void*>(offset + static_cast<GLintptr>(a * sizeof(glm::vec4))));
      glDrawElementsInstanced(GL_TRIANGLES, index_count_[s], GL_UNSIGNED_SHORT, nullptr,
                              static_cast<GLsizei>(batch.size()));
      ++draw_calls_;
    }
    // Outside the check on purpose: the bytes are in the buffer whether or not they were drawn.
    offset += static_cast<GLintptr>(batch.size() * sizeof(Instance));
  }
}

// Clears one viewport and draws the list into the bound framebuffer. The sequence matters: first
// the frame values, then the upload, solid groups, sky box, see-through surfaces and rain. seconds
// only drives the rain. The state it changes is set on entry and mostly put back at the end.
void SceneRenderer::draw(const DrawList& list, const engine::RenderSettings& look,
                         const Viewport& vp, bool sky, double seconds) {
  draw_calls_ = 0;
  glViewport(vp.x, vp.y, vp.width, vp.height);
  // glClear ignores the viewport but obeys the scissor box, so without this the clear would wipe
  // the picture beside this view.
  glEnable(GL_SCISSOR_TEST);
  glScissor(vp.x, vp.y, vp.width, vp.height);

  // Turned round to point towards the sun, as the shaders expect. The setting must not be a zero
  // vector, which has no direction to normalise.
  const glm::vec3 sun_dir = glm::normalize(-look.sun_direction);
  const float rain = std::clamp(look.rain, 0.0f, 1.0f);
  // Under rain clouds the sun is a dull glow, the light flat and the haze
  // grey and near.
  const float sun_strength = (look.night ? 0.12f : 1.0f) * (1.0f - 0.55f * rain);
  // The scene's fog colour is its daylight haze; at night it darkens too.
  glm::vec3 fog_color = glm::vec3(look.fog_color);
  // Rain pulls the colour towards a slightly darker grey of its own brightness; night then scales
  // the result down.
  fog_color = glm::mix(fog_color,
                       glm::vec3(glm::dot(fog_color, glm::vec3(0.3f, 0.5f, 0.2f))) * 0.8f, rain) *
              (look.night ? 0.22f : 1.0f);
  // Fog from 40 to 100 becomes 20 to 55 in full rain. The start shrinks by the larger share, so it
  // stays ahead of the end.
  const float fog_start = look.fog_start * (1.0f - 0.5f * rain);
  const float fog_end = look.fog_end * (1.0f - 0.45f * rain);
  const bool skybox = sky && list.view.clear == engine::CameraClear::Skybox;
  const glm::vec3 clear = skybox ? (look.fog ? fog_color : glm::vec3(0.7f, 0.8f, 0.9f))
                                 : glm::vec3(list.view.background);
  glClearColor(clear.r, clear.g, clear.b, 1.0f);
  glClearDepthf(1.0f);
  // The depth buffer is cleared only while depth writes are on.
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  Frame& f = frame_;
  f.view_proj = list.view.projection * list.view.view;
  f.camera = list.view.position;
  f.sun_dir = sun_dir;
  f.sun_color = look.sun_color * sun_strength;
  // Rain raises the ambient light a little while the sun loses strength, which flattens the
  // shading.
  f.ambient = look.ambient * (look.night ? 0.45f : 1.0f) * (1.0f + 0.1f * rain);
  f.fog_color = fog_color;
  // An empty or reversed range counts as no fog, which also keeps the division below from dividing
  // by zero.
  const bool fog = look.fog && fog_end > fog_start;
  // With fog from 20 to 55 a point at 37.5 keeps 1 - 17.5 / 35, half of its own colour. Two zeros
  // make that factor 1 at any distance.
  f.fog = fog ? glm::vec2(fog_start, 1.0f / (fog_end - fog_start)) : glm::vec2(0.0f);
  f.sky_fog = fog ? 1.0f : 0.0f;
  f.rain = rain;
  f.sky_sun_color = look.sun_color;
  // Lights past the limit are left out in list order. This count also picks the shader variant.
  f.lights = std::min<int>(static_cast<int>(list.lights.size()), DrawList::kMaxLights);
  for (int i = 0; i < f.lights; ++i) {
    const PointLight& l = list.lights[static_cast<std::size_t>(i)];
    // Range and cone cosine travel in the w parts. The shader takes a cosine below -0.5 as a lamp
    // that shines all round.
    f.light_pos[static_cast<std::size_t>(i)] = glm::vec4(l.position, l.range);
    f.light_dir[static_cast<std::size_t>(i)] = glm::vec4(l.direction, l.cos_outer);
    f.light_color[static_cast<std::size_t>(i)] = l.color;
  }
  upload(list);

  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D_ARRAY, textures_);
  glEnable(GL_DEPTH_TEST);
  // Equal depth has to pass, or the sky box at exactly 1.0 would never show against the cleared
  // buffer.
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CW);  // the view mirrors x (see look_at)
  glDisable(GL_BLEND);
  // Shared by all the passes below, each of which leaves it at the start of the next group.
  GLintptr offset = 0;
  // Each group with its own program; an empty one costs nothing (nor a
  // shader compiled for it).
  // A dry frame never pays for the wet look.
  const bool wet = rain > 0.0f;
  auto pass = [&](const std::array<std::vector<Instance>, kMeshCount>& group, int lights,
                  bool windows, int dome) {
    for (const auto& b : group)
      if (!b.empty()) {
        // One call draws the whole group, so the loop ends at the first batch with something in
        // it. use runs before draw_batches, and its result decides whether anything is drawn or
        // only the offset moves.
        draw_batches(group, offset, use(lights, windows, dome, wet));
        return;
      }
  };
  // Opaque surfaces light their windows at night; see-through ones never.
  // Only what a lamp reaches pays for the lamps.
  pass(list.opaque_lit, f.lights, look.night, 0);
  pass(list.opaque, 0, look.night, 0);
  // With front faces culled, the far walls of these shapes are seen from within.
  glCullFace(GL_FRONT);
  pass(list.inside, f.lights, look.night, 0);
  // The dome, from inside or out: one side of it is all the camera sees.
  glDisable(GL_CULL_FACE);
  pass(list.sky, 0, false, look.night ? 2 : 1);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);

  // Drawn after the solid groups, so covered pixels are rejected by the depth test.
  if (skybox) {
    // Behind everything: only pixels still at the far plane are shaded.
    glm::vec3 zenith = look.night ? glm::vec3(0.02f, 0.03f, 0.08f) : glm::vec3(0.30f, 0.52f, 0.85f);
    glm::vec3 horizon =
        look.night ? glm::vec3(0.08f, 0.10f, 0.18f) : glm::vec3(0.75f, 0.84f, 0.92f);
    const glm::vec3 clouds =
        look.night ? glm::vec3(0.04f, 0.045f, 0.05f) : glm::vec3(0.42f, 0.45f, 0.48f);
    // Rain fades both colours towards cloud grey before the fog is mixed in, so the horizon ends
    // up close to the fog that distant things fade into.
    zenith = glm::mix(zenith, clouds, rain);
    horizon = glm::mix(horizon, clouds * 1.25f, rain);
    if (look.fog) horizon = glm::mix(horizon, fog_color, 0.7f);
    const glm::vec3 ground = look.fog ? fog_color : horizon * 0.8f;
    glUseProgram(sky_program_);
    // The inverse of the very matrix the scene uses, so that the sky turns with it.
    glUniformMatrix4fv(sky_u_.inverse_view_proj, 1, GL_FALSE,
                       glm::value_ptr(glm::inverse(f.view_proj)));
    glUniform3fv(sky_u_.camera, 1, glm::value_ptr(list.view.position));
    glUniform3fv(sky_u_.zenith, 1, glm::value_ptr(zenith));
    glUniform3fv(sky_u_.horizon, 1, glm::value_ptr(horizon));
    glUniform3fv(sky_u_.ground, 1, glm::value_ptr(ground));
    glUniform3fv(sky_u_.sun_dir, 1, glm::value_ptr(sun_dir));
    // There is no disc at night, and by day it fades out completely as rain reaches 1.
    const glm::vec3 disc = look.night ? glm::vec3(0.0f) : look.sun_color * (1.0f - rain);
    glUniform3fv(sky_u_.sun_color, 1, glm::value_ptr(disc));
    glDepthMask(GL_FALSE);
    glBindVertexArray(sky_vao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++draw_calls_;
    glDepthMask(GL_TRUE);
  }

  // See-through surfaces last, far to near, without writing depth.
  glEnable(GL_BLEND);
  // Alpha is blended apart from colour so that it adds up as coverage: 0.5 over 0.5 gives 0.75,
  // and over the cleared value of 1 it stays 1.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  // Nothing is sorted here: shapes come in index order, and instances within a shape as the list
  // stores them.
  pass(list.transparent, f.lights, false, 0);
  if (rain > 0.0f && list.view.from_scene) {
    // Behind what stands nearer (depth tested, not written), lighter by day
    // than by night, more of them the harder it rains.
    const int streaks = static_cast<int>(static_cast<float>(kRainStreaks) * (0.3f + 0.7f * rain));
    const glm::vec4 tint =
        look.night ? glm::vec4(0.55f, 0.6f, 0.7f, 0.35f) : glm::vec4(0.82f, 0.85f, 0.9f, 0.45f);
    glUseProgram(rain_program_);
    glUniformMatrix4fv(rain_u_.view_proj, 1, GL_FALSE, glm::value_ptr(f.view_proj));
    glUniform3fv(rain_u_.camera, 1, glm::value_ptr(list.view.position));
    // The fall wrapped in double precision, so the rain never jumps however
    // long the game runs.
    const glm::dvec3 box(26.0, 14.0, 26.0), fall(1.2, -11.0, 0.6);
    // glm::mod rounds down, so a negative fall wraps to a positive value: after 3 seconds the
    // height is -33, which becomes 9 in a box of 14. The shader wraps by the same box, so leaving
    // out whole boxes changes nothing on screen.
    const glm::vec3 fallen(glm::mod(fall * seconds, box));
    glUniform3fv(rain_u_.box, 1, glm::value_ptr(glm::vec3(box)));
    glUniform3fv(rain_u_.fall, 1, glm::value_ptr(fallen));
    // Only a direction: the shader sets each streak's length, from 0.5 to 1.
    glUniform3fv(rain_u_.fall_dir, 1, glm::value_ptr(glm::vec3(glm::normalize(fall))));
    glUniform4fv(rain_u_.color, 1, glm::value_ptr(tint));
    // The streaks turn with the camera, so either side of a quad may face it.
    glDisable(GL_CULL_FACE);
    glBindVertexArray(rain_vao_);
    glDrawArrays(GL_TRIANGLES, 0, streaks * 6);
    ++draw_calls_;
  }
  // Put back for whatever draws next. Depth writes left off would defeat a later depth clear, and
  // a scissor box left on would cut the blit that stretches a scaled picture over the window.
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glFrontFace(GL_CCW);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_SCISSOR_TEST);
  glBindVertexArray(0);
}

}  // namespace frontend
