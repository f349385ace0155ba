/*
 * Walks the scene for one view and turns its visible meshes into sorted instance batches, along
 * with the nearest lamps. A View comes from choose_view(), camera_view() or top_down_view(), and
 * build_draw_list() passes it to a Gather, whose visit() recurses through the hierarchy and feeds
 * add_light() and add_mesh(). Sky and inside shapes go straight into the DrawList. Opaque and
 * transparent ones wait in the Gather, because their order, and which opaque ones a lamp reaches,
 * can be settled only once the walk has ended and the lamps are chosen.
 */
#include "frontend/draw_list.hpp"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/anim/animator.hpp"
#include "engine/core/game_object.hpp"
#include "frontend/textures.hpp"
#include "packages/vehicle/vehicle_controller.hpp"

namespace frontend {

// Vectors keep their capacity when cleared, so a list reused from frame to frame seldom allocates.
// `view` is left as it is; build_draw_list() overwrites it.
void DrawList::clear() {
  for (auto& b : opaque) b.clear();
  for (auto& b : opaque_lit) b.clear();
  for (auto& b : transparent) b.clear();
  for (auto& b : inside) b.clear();
  for (auto& b : sky) b.clear();
  lights.clear();
  stats = {};
  unknown_textures.clear();
}

// Each plane restates a clip-space limit: x >= -w becomes dot(r3 + r0, p) >= 0, and x <= w becomes
// dot(r3 - r0, p) >= 0. The y and z pairs work the same way.
Frustum Frustum::from(const glm::mat4& m) {
  // Rows of the combined matrix (glm is column-major).
  const glm::vec4 r0(m[0][0], m[1][0], m[2][0], m[3][0]);
  const glm::vec4 r1(m[0][1], m[1][1], m[2][1], m[3][1]);
  const glm::vec4 r2(m[0][2], m[1][2], m[2][2], m[3][2]);
  const glm::vec4 r3(m[0][3], m[1][3], m[2][3], m[3][3]);
  Frustum f;
  f.planes = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
  // Unit normals turn the plane value into a distance in metres. Without this step
  // sphere_visible() could not compare it with a radius.
  for (auto& p : f.planes) p /= glm::length(glm::vec3(p));
  return f;
}

// Rejects a sphere only when it lies wholly behind one plane: a centre 3 m outside is kept with
// radius 5 and dropped with radius 2. Near a corner it may keep a sphere that is just out of
// sight, which costs a draw but loses nothing.
bool Frustum::sphere_visible(const glm::vec3& c, float radius) const {
  for (const auto& p : planes)
    if (glm::dot(glm::vec3(p), c) + p.w < -radius) return false;
  return true;
}

glm::mat4 look_at(const glm::vec3& eye, const glm::vec3& target, const glm::vec3& up) {
  // The world's +x is to the right of +z (seen from above, +z up the
  // screen, +x points right), the other way round from glm's right-handed
  // look-at: mirror x so the picture matches the world's own left and right.
  return glm::scale(glm::mat4(1.0f), glm::vec3(-1.0f, 1.0f, 1.0f)) * glm::lookAt(eye, target, up);
}

View camera_view(const engine::Camera& camera, float aspect) {
  View v;
  const engine::GameObject& o = camera.game_object();
  v.position = o.position();
  v.forward = o.forward();
  const glm::vec3 up = o.up();
  v.view = look_at(v.position, v.position + v.forward, up);
  // The limits keep the projection finite whatever the camera holds: near 0 and far 0 become 0.01
  // and 1.01.
  v.near_clip = std::max(0.01f, camera.near_clip);
  v.far_clip = std::max(v.near_clip + 1.0f, camera.far_clip);
  v.projection = glm::perspective(glm::radians(std::clamp(camera.field_of_view, 5.0f, 170.0f)),
                                  aspect, v.near_clip, v.far_clip);
  v.clear = camera.clear;
  v.background = camera.background;
  v.from_scene = true;
  return v;
}

View choose_view(const engine::Scene& scene, float aspect) {
  const engine::Camera* best = nullptr;
  for (const engine::Camera* c : scene.find_components<engine::Camera>()) {
    if (!c->is_active_and_enabled() || c->offscreen) continue;
    // A main camera beats any other whatever its depth; between equals the greater depth wins. The
    // comparison is strict, so on a full tie the camera found first stays.
    if (!best || (c->is_main && !best->is_main) ||
        (c->is_main == best->is_main && c->depth > best->depth))
      best = c;
  }
  if (best) return camera_view(*best, aspect);
  // The fallback stands 50 m from the origin and looks at it. from_scene stays false, which tells
  // the caller that no camera was found.
  View v;
  v.position = {0.0f, 30.0f, -40.0f};
  v.forward = glm::normalize(-v.position);
  v.view = look_at(v.position, glm::vec3(0.0f), {0, 1, 0});
  v.projection = glm::perspective(glm::radians(60.0f), aspect, v.near_clip, v.far_clip);
  return v;
}

View top_down_view(const glm::vec3& centre, glm::vec2 half_extent, float heading) {
  View v;
  // With the eye 200 m up and clip distances of 1 and 400, the view covers heights from 199 m
  // above the centre to 200 m below it.
  v.position = centre + glm::vec3(0.0f, 200.0f, 0.0f);
  v.forward = {0.0f, -1.0f, 0.0f};
  // Screen up is the heading direction, so the map turns with the player.
  const glm::vec3 up(std::sin(heading), 0.0f, std::cos(heading));
  v.view = look_at(v.position, centre, up);
  v.near_clip = 1.0f;
  v.far_clip = 400.0f;
  v.projection = glm::ortho(-half_extent.x, half_extent.x, -half_extent.y, half_extent.y,
                            v.near_clip, v.far_clip);
  v.clear = engine::CameraClear::SolidColor;
  v.from_scene = true;
  return v;
}

namespace {

// The working state of one build_draw_list() call. It holds references to the caller's scene data
// and output, so it must not outlive that call.
struct Gather {
  const Animation& animation;
  const View& view;
  const Frustum frustum;
  DrawList& out;
  bool lights;
  bool night;
  std::vector<std::pair<float, PointLight>> found_lights;
  // The clip-space w of a point (its depth in a perspective view, 1 in an
  // orthographic one) and pixels per metre at w = 1: what a size on screen
  // is worked out from.
  glm::vec4 clip_w{0.0f};
  float pixels_per_metre = 0.0f;
  // The radius is kept beside the instance because the lamp test after the walk needs it.
  struct Opaque {
    float key;  // near to far
    float radius;
    Instance inst;
  };
  std::vector<Opaque> sorted_opaque[kMeshCount];
  std::vector<std::pair<float, Instance>> sorted_transparent[kMeshCount];

  // `world` is the pose from the plain object hierarchy, and `delta` is the world-space correction
  // gathered from animators on the way down; a mesh is drawn at delta * world. The two are passed
  // to children separately, so each correction is applied once. An object without an animator uses
  // its nearest ancestor's.
  void visit(const engine::GameObject& o, const glm::mat4& parent_world,
             const glm::mat4& parent_delta, const engine::Animator* animator,
             const glm::mat4& animator_world) {
    // Returning here drops the whole subtree, not just this object.
    if (!o.active_in_hierarchy() || o.destroy_requested()) return;
    const glm::mat4 world = parent_world * o.local_matrix();
    const engine::MeshRenderer* mesh = nullptr;
    const engine::Animator* own_animator = nullptr;
    for (const auto& c : o.components()) {
      if (c->destroy_requested()) continue;
      // The first mesh and the first animator not being destroyed are used; further ones on the
      // same object are ignored. Every enabled light counts.
      if (!mesh) mesh = dynamic_cast<const engine::MeshRenderer*>(c.get());
      if (!own_animator) own_animator = dynamic_cast<const engine::Animator*>(c.get());
      if (lights && c->enabled())
        if (auto* l = dynamic_cast<const engine::Light*>(c.get()))
          add_light(*l, parent_delta * world);
    }
    glm::mat4 anim_world = animator_world;
    if (own_animator) {
      animator = own_animator;
      anim_world = world;
    }
    glm::mat4 delta = parent_delta;
    if (animator) {
      delta = parent_delta * animation.delta(o, *animator, world, anim_world, mesh);
    }
    if (mesh && mesh->enabled()) {
      // rfind() from position 0 is a starts-with test: "BrakeLightLeft" matches, "RearBrakeLight"
      // does not.
      const bool braking = animator && o.name().rfind("BrakeLight", 0) == 0 && brakes_on(*animator);
      add_mesh(*mesh, delta * world, braking);
    }
    for (const engine::GameObject* child : o.children())
      visit(*child, world, delta, animator, anim_world);
  }

  void add_light(const engine::Light& l, const glm::mat4& world) {
    if (l.intensity <= 0.0f || l.range <= 0.0f) return;
    if (!night && l.spot_angle <= 0.0f) return;
    PointLight p;
    p.position = glm::vec3(world[3]);
    // Normalising removes any scale the hierarchy put on the axis.
    p.direction = glm::normalize(glm::vec3(world[2]));
    p.color = l.color * l.intensity;
    p.range = l.range;
    // A 60 degree spot stores cos 30, about 0.866. The cap at 179 keeps a spot's value above 0,
    // well apart from the -1 that marks a point light.
    p.cos_outer =
        l.spot_angle > 0.0f ? std::cos(glm::radians(std::min(l.spot_angle, 179.0f) * 0.5f)) : -1.0f;
    // Measured to the near edge of the lamp's reach: 50 m away with a range of 20 gives 30, and a
    // negative value means the camera is within range. It is also the sorting key, so a strong
    // distant lamp can outrank a weak near one.
    const float d = glm::length(p.position - view.position) - p.range;
    if (d > view.far_clip || !frustum.sphere_visible(p.position, p.range)) return;
    found_lights.emplace_back(d, p);
  }

  // The vehicle's wheels, where its physics puts them: a tyre and a hub.
  void add_wheels(const vehicle::VehicleController& v) {
    const float r = v.stats.wheel_radius;
    for (const vehicle::WheelPose& w : v.wheel_poses()) {
      glm::mat4 m = glm::translate(glm::mat4(1.0f), w.position) * glm::mat4_cast(w.rotation);
      // The axle is the wheel's x; the cylinder's axis is y.
      m = glm::rotate(m, glm::radians(90.0f), glm::vec3(0, 0, 1));
      add_shape(engine::MeshShape::Cylinder, glm::scale(m, glm::vec3(2.0f * r, 0.36f, 2.0f * r)),
                glm::vec4(0.09f, 0.09f, 0.1f, 1.0f));
      add_shape(engine::MeshShape::Cylinder, glm::scale(m, glm::vec3(1.1f * r, 0.4f, 1.1f * r)),
                glm::vec4(0.6f, 0.62f, 0.65f, 1.0f));
    }
  }

  void add_shape(engine::MeshShape shape, const glm::mat4& m, const glm::vec4& color) {
    engine::Material mat;
    mat.color = color;
    add_instance(shape, m, mat);
  }

  static bool brakes_on(const engine::Animator& animator) {
    const auto* v = animator.game_object().get_component<vehicle::VehicleController>();
    return v && (v->controls().brake > 0.05f || v->controls().handbrake);
  }

  // Lamps and lit windows glow brighter at night; brake lights while braking.
  void add_mesh(const engine::MeshRenderer& mesh, const glm::mat4& world, bool braking) {
    // The offset is applied before the scale, so it is in the object's own units and not
    // multiplied by the mesh size.
    glm::mat4 m = glm::translate(world, mesh.offset);
    const engine::Material& mat = mesh.material;
    // Braking wins over the time of day. A negative night_emissive means the material has no night
    // value and keeps its usual one.
    const float emissive = braking                               ? 1.0f
                           : night && mat.night_emissive >= 0.0f ? mat.night_emissive
                                                                 : mat.emissive;
    add_instance(mesh.shape, glm::scale(m, mesh.size), mat, emissive);
  }

  // `m` maps the unit shape to the world.
  void add_instance(engine::MeshShape shape_kind, const glm::mat4& m, const engine::Material& mat,
                    float emissive = -1.0f) {
    if (emissive < 0.0f) emissive = mat.emissive;
    ++out.stats.meshes;
    const glm::vec3 centre(m[3]);
    // Half the diagonal of the scaled unit cube: a 2 x 2 x 1 box gives 0.5 * sqrt(9) = 1.5.
    const float radius = 0.5f * std::sqrt(glm::dot(glm::vec3(m[0]), glm::vec3(m[0])) +
                                          glm::dot(glm::vec3(m[1]), glm::vec3(m[1])) +
                                          glm::dot(glm::vec3(m[2]), glm::vec3(m[2])));
    if (!frustum.sphere_visible(centre, radius)) {
      ++out.stats.culled;
      return;
    }
    // Its bounds' radius on screen, in pixels (negative: not known).
    const float pixels =
        pixels_per_metre > 0.0f
            ? radius * pixels_per_metre /
                  std::max(glm::dot(clip_w, glm::vec4(centre, 1.0f)), view.near_clip)
            : -1.0f;
    // Smaller than a pixel it shows as nothing, unless it shines.
    if (pixels >= 0.0f && pixels < kSmallestPixels && emissive < 0.5f) {
      ++out.stats.culled;
      return;
    }
    int layer = texture_layer(mat.texture);
    if (layer < 0) {
      // Each unknown name is listed once however many meshes use it, and the mesh is still drawn,
      // with layer 0.
      if (std::find(out.unknown_textures.begin(), out.unknown_textures.end(), mat.texture) ==
          out.unknown_textures.end())
        out.unknown_textures.push_back(mat.texture);
      layer = 0;
    }
    const TextureInfo& tex = texture_table()[static_cast<std::size_t>(layer)];
    // Metric textures repeat every so many metres both ways; a road's width
    // always spans the texture once, only its length repeats.
    const float per_metre = 1.0f / tex.metres_per_repeat;
    const glm::vec2 repeat = tex.mapping == TextureMapping::Metric ? glm::vec2(per_metre)
                             : tex.mapping == TextureMapping::Road ? glm::vec2(1.0f, per_metre)
                                                                   : glm::vec2(1.0f);
    Instance inst;
    // glm stores columns, so transposing exposes the rows. The last row of an affine matrix is
    // constant and is dropped; the translation ends up in each row's w, where the lamp test later
    // reads the centre.
    const glm::mat4 t = glm::transpose(m);
    inst.row0 = t[0];
    inst.row1 = t[1];
    inst.row2 = t[2];
    inst.color = mat.color;
    inst.uv = glm::vec4(mat.texture_scale * repeat, mat.texture_offset);
    // Two layers share one float: layer 3 with top 2 is stored as 3 + 2 * kTopLayerFactor. A
    // missing or unknown top texture counts as 0.
    const int top = tex.top.empty() ? 0 : std::max(0, texture_layer(tex.top));
    inst.params = glm::vec4(static_cast<float>(layer + kTopLayerFactor * top),
                            static_cast<float>(tex.mapping), emissive, mat.unlit ? 1.0f : 0.0f);
    // The value indexes the batch arrays below, so a shape outside the known range is dropped.
    if (static_cast<int>(shape_kind) < 0 || static_cast<int>(shape_kind) >= kShapeCount) return;
    const bool coarse = pixels >= 0.0f && pixels < kCoarsePixels;
    const auto shape =
        static_cast<std::size_t>(coarse ? coarse_mesh(shape_kind) : static_cast<int>(shape_kind));
    const bool transparent = mat.color.a < 0.999f || tex.see_through;
    // Looked up once, on the first call. If no such texture exists the value is negative and
    // matches nothing, since `layer` is at least 0 by now.
    static const int sky_layer = texture_layer("sky");
    if (!transparent && layer == sky_layer) {
      out.sky[shape].push_back(inst);
      return;
    }
    // The size test spares small meshes the matrix inverse, and a plane has no inside. The sky
    // test comes first, so a sky-textured dome goes to `sky` even with the camera within it.
    if (!transparent && radius > 20.0f && shape_kind != engine::MeshShape::Plane) {
      // Seen from inside (a sky dome round the camera): its inner faces.
      const glm::vec3 local = glm::vec3(glm::inverse(m) * glm::vec4(view.position, 1.0f));
      if (glm::all(glm::lessThanEqual(glm::abs(local), glm::vec3(0.5f)))) {
        out.inside[shape].push_back(inst);
        return;
      }
    }
    if (transparent) {
      const float d = glm::dot(centre - view.position, view.forward);
      sorted_transparent[shape].emplace_back(d, inst);
    } else {
      // Near to far by the nearest part; the ground, roads and other huge
      // surfaces go last, behind whatever stands on them.
      const float d = glm::dot(centre - view.position, view.forward);
      // At depth 50, a mesh of radius 10 gets key 40, while one of radius 80 gets 1000050. The
      // huge ones thus sort after the rest but stay ordered among themselves.
      sorted_opaque[shape].push_back({radius > 60.0f ? 1e6f + d : d - radius, radius, inst});
    }
  }
};

}  // namespace

void build_draw_list(const engine::Scene& scene, const Animation& animation, const View& view,
                     DrawList& out, bool gather_lights) {
  // Has to come before the walk, which writes counters, sky and inside shapes directly into `out`.
  out.clear();
  out.view = view;
  // Aggregate initialisation: the values must follow the order of Gather's fields.
  Gather g{animation,
           view,
           Frustum::from(view.projection * view.view),
           out,
           gather_lights,
           scene.render_settings().night,
           {},
           {},
           {},
           {},
           {}};
  if (view.viewport_height > 0.0f) {
    const glm::mat4 m = view.projection * view.view;
    g.clip_w = glm::vec4(m[0][3], m[1][3], m[2][3], m[3][3]);
    // At a 90 degree field of view and 720 pixels of height this is 360. A radius of 1 m then
    // covers 18 pixels at 20 m (full mesh), 9 at 40 m (coarse mesh) and 0.72 at 500 m (skipped
    // unless it shines). With no viewport height it stays 0, which turns both reductions off.
    g.pixels_per_metre = view.projection[1][1] * view.viewport_height * 0.5f;
  }
  const glm::mat4 identity(1.0f);
  for (const engine::GameObject* root : scene.roots())
    g.visit(*root, identity, identity, nullptr, identity);
  std::sort(g.found_lights.begin(), g.found_lights.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  // The lamps must be final before the opaque meshes are split below, because lit() tests against
  // out.lights.
  for (const auto& [d, l] : g.found_lights) {
    if (static_cast<int>(out.lights.size()) >= DrawList::kMaxLights) break;
    out.lights.push_back(l);
  }
  // Whether any of the lamps chosen reaches into an opaque mesh's bounds.
  // Under rain a lamp's shine on the wet road reaches further than its light.
  const float lamp_reach = scene.render_settings().rain > 0.0f ? kWetShineReach : 1.0f;
  // Compares squared distances to avoid a root. For a mesh of radius 2 and a lamp of range 15, the
  // limit is 17 m when dry and 2 + 15 * 1.6 = 26 m in rain.
  auto lit = [&out, lamp_reach](const Gather::Opaque& o) {
    const glm::vec3 centre(o.inst.row0.w, o.inst.row1.w, o.inst.row2.w);
    for (const PointLight& l : out.lights) {
      const float reach = o.radius + l.range * lamp_reach;
      const glm::vec3 d = centre - l.position;
      if (glm::dot(d, d) < reach * reach) return true;
    }
    return false;
  };
  for (int s = 0; s < kMeshCount; ++s) {
    // Near to far, so the depth test spares the shading of hidden pixels.
    auto& o = g.sorted_opaque[s];
    std::sort(o.begin(), o.end(), [](const auto& a, const auto& b) { return a.key < b.key; });
    out.opaque[s].reserve(o.size());
    for (const auto& entry : o) (lit(entry) ? out.opaque_lit : out.opaque)[s].push_back(entry.inst);
    auto& v = g.sorted_transparent[s];
    // Far to near, so that blending layers correctly. The stable sort keeps meshes of equal depth
    // in scene order, so they do not swap places between frames.
    std::stable_sort(v.begin(), v.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    out.transparent[s].reserve(v.size());
    for (auto& [d, inst] : v) out.transparent[s].push_back(inst);
    // Counts one batch for each non-empty list of this mesh; `inside` and `sky` were already
    // filled during the walk.
    out.stats.batches += (out.opaque[s].empty() ? 0 : 1) + (out.opaque_lit[s].empty() ? 0 : 1) +
                         (out.transparent[s].empty() ? 0 : 1) + (out.inside[s].empty() ? 0 : 1) +
                         (out.sky[s].empty() ? 0 : 1);
  }
}

}  // namespace frontend
