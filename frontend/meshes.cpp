/*
 * Generates the vertices and indices of the primitive shapes in code. The shape builders append
 * faces through add_quad(), add_quad_uv() and add_triangle(), which take one normal from the
 * corner order and give each face its own vertices. Corners must therefore come counter-clockwise
 * as seen from outside. make_mesh() picks a builder and its facet count, while coarse_mesh() maps
 * a round shape to a number past the shape range, which the integer make_mesh() turns into the
 * same builder with fewer facets.
 */
#include "frontend/meshes.hpp"

#include <cmath>

namespace frontend {
namespace {

constexpr float kPi = 3.14159265358979f;

// The normal is taken from the edges a-b and a-d alone, so the four corners have to lie in one
// plane. Both triangles share the diagonal a-c.
void add_quad(MeshData& m, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d) {
  const glm::vec3 n = glm::normalize(glm::cross(b - a, d - a));
  // Indices are 16-bit, so a mesh must stay within 65,536 vertices. The largest one built here,
  // the capsule of 8 rings and 12 segments, has 408.
  const auto base = static_cast<std::uint16_t>(m.vertices.size());
  m.vertices.push_back({a, n, {0, 0}});
  m.vertices.push_back({b, n, {1, 0}});
  m.vertices.push_back({c, n, {1, 1}});
  m.vertices.push_back({d, n, {0, 1}});
  for (int i : {0, 1, 2, 0, 2, 3}) m.indices.push_back(static_cast<std::uint16_t>(base + i));
}

// A quad with its own texture coordinates at each corner.
void add_quad_uv(MeshData& m, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec2 ua,
                 glm::vec2 ub, glm::vec2 uc, glm::vec2 ud) {
  const glm::vec3 n = glm::normalize(glm::cross(b - a, d - a));
  const auto base = static_cast<std::uint16_t>(m.vertices.size());
  m.vertices.push_back({a, n, ua});
  m.vertices.push_back({b, n, ub});
  m.vertices.push_back({c, n, uc});
  m.vertices.push_back({d, n, ud});
  for (int i : {0, 1, 2, 0, 2, 3}) m.indices.push_back(static_cast<std::uint16_t>(base + i));
}

// The default texture coordinates put a and b at the lower corners and c at the middle of the top
// edge, which suits a cone's side with its tip passed last.
void add_triangle(MeshData& m, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec2 ua = {0, 0},
                  glm::vec2 ub = {1, 0}, glm::vec2 uc = {0.5f, 1}) {
  const glm::vec3 n = glm::normalize(glm::cross(b - a, c - a));
  const auto base = static_cast<std::uint16_t>(m.vertices.size());
  m.vertices.push_back({a, n, ua});
  m.vertices.push_back({b, n, ub});
  m.vertices.push_back({c, n, uc});
  for (int i : {0, 1, 2}) m.indices.push_back(static_cast<std::uint16_t>(base + i));
}

MeshData box() {
  MeshData m;
  const float h = 0.5f;
  // Counter-clockwise seen from outside.
  add_quad(m, {-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h});      // +z
  add_quad(m, {h, -h, -h}, {-h, -h, -h}, {-h, h, -h}, {h, h, -h});  // -z
  add_quad(m, {h, -h, h}, {h, -h, -h}, {h, h, -h}, {h, h, h});      // +x
  add_quad(m, {-h, -h, -h}, {-h, -h, h}, {-h, h, h}, {-h, h, -h});  // -x
  add_quad(m, {-h, h, h}, {h, h, h}, {h, h, -h}, {-h, h, -h});      // +y
  add_quad(m, {-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h});  // -y
  return m;
}

MeshData plane() {
  MeshData m;
  const float h = 0.5f;
  // Starting at +z and going round by +x gives the normal +y, so the plane faces up.
  add_quad(m, {-h, 0, h}, {h, 0, h}, {h, 0, -h}, {-h, 0, -h});
  return m;
}

// z is negated so that a rising `i` runs counter-clockwise seen from above. With 12 segments, i =
// 3 is a quarter turn and gives (0, y, -radius). i == segments comes back to the start, which
// closes the ring.
glm::vec3 ring_point(int i, int segments, float radius, float y) {
  const float a = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(segments);
  return {radius * std::cos(a), y, -radius * std::sin(a)};
}

MeshData cylinder(int segments) {
  MeshData m;
  for (int i = 0; i < segments; ++i) {
    const glm::vec3 b0 = ring_point(i, segments, 0.5f, -0.5f);
    const glm::vec3 b1 = ring_point(i + 1, segments, 0.5f, -0.5f);
    const glm::vec3 t0 = ring_point(i, segments, 0.5f, 0.5f);
    const glm::vec3 t1 = ring_point(i + 1, segments, 0.5f, 0.5f);
    // Each segment adds one side face and a slice of both caps. The lower slice takes b1 before
    // b0, because the order that faces up on the top cap would face into the body here.
    add_quad(m, b0, b1, t1, t0);
    add_triangle(m, {0, 0.5f, 0}, t0, t1);
    add_triangle(m, {0, -0.5f, 0}, b1, b0);
  }
  return m;
}

MeshData cone(int segments) {
  MeshData m;
  for (int i = 0; i < segments; ++i) {
    const glm::vec3 b0 = ring_point(i, segments, 0.5f, -0.5f);
    const glm::vec3 b1 = ring_point(i + 1, segments, 0.5f, -0.5f);
    add_triangle(m, b0, b1, {0, 0.5f, 0});
    add_triangle(m, {0, -0.5f, 0}, b1, b0);
  }
  return m;
}

// A latitude/longitude sphere of radius 0.5; `cap` stretches the body into a
// capsule: the top half moves up and the bottom half down by `cap`, joined by
// a band, and the whole is then scaled back into the unit box.
MeshData sphere(int rings, int segments, float cap) {
  MeshData m;
  // Dividing y by the stretched height brings it back to -0.5 to 0.5. With a cap of 0.5 the total
  // is 2: the top pole goes to (0.5 + 0.5) / 2 = 0.5 and the upper equator to 0.25.
  const float total = 1.0f + 2.0f * cap;
  auto point = [&](int ring, int seg, bool upper_half) {
    const float phi = kPi * static_cast<float>(ring) / static_cast<float>(rings);
    const float theta = 2.0f * kPi * static_cast<float>(seg) / static_cast<float>(segments);
    glm::vec3 p{0.5f * std::sin(phi) * std::cos(theta), 0.5f * std::cos(phi),
                -0.5f * std::sin(phi) * std::sin(theta)};
    p.y += upper_half ? cap : -cap;
    p.y /= total;
    return p;
  };
  // Latitude and longitude as texture coordinates: v is 1 at the top pole,
  // 0.5 at the equator (a sky texture's zenith and horizon).
  auto uv = [&](int ring, int seg) {
    return glm::vec2(static_cast<float>(seg) / static_cast<float>(segments),
                     1.0f - static_cast<float>(ring) / static_cast<float>(rings));
  };
  // The ring count has to be even, as 6 and 8 are, for ring `half` to lie on the equator, where
  // the two halves part.
  const int half = rings / 2;
  for (int r = 0; r < rings; ++r) {
    // The half is chosen per band, not per ring, so the equator is made twice: at +cap for the
    // band above it and at -cap for the one below.
    const bool upper = r < half;
    for (int s = 0; s < segments; ++s) {
      const glm::vec3 a = point(r, s, upper), b = point(r, s + 1, upper);
      const glm::vec3 c = point(r + 1, s + 1, upper), d = point(r + 1, s, upper);
      // At the top pole a and b are one point, so a quad would have a zero edge and no usable
      // normal. At the bottom c and d meet. The end bands therefore take one triangle per segment.
      if (r == 0)
        add_triangle(m, a, d, c, uv(r, s), uv(r + 1, s), uv(r + 1, s + 1));
      else if (r == rings - 1)
        add_triangle(m, a, d, b, uv(r, s), uv(r + 1, s), uv(r, s + 1));
      else
        add_quad_uv(m, a, d, c, b, uv(r, s), uv(r + 1, s), uv(r + 1, s + 1), uv(r, s + 1));
    }
    // Without a cap the two equators coincide and the band would have no height, so it is left
    // out.
    if (cap > 0.0f && r == half - 1) {
      // The capsule's straight band between the two hemispheres.
      for (int s = 0; s < segments; ++s) {
        const glm::vec3 a = point(half, s, true), b = point(half, s + 1, true);
        const glm::vec3 c = point(half, s + 1, false), d = point(half, s, false);
        add_quad(m, a, d, c, b);
      }
    }
  }
  return m;
}

// A ramp: full bottom and back (-z) faces, the slope falling towards +z.
MeshData wedge() {
  MeshData m;
  const float h = 0.5f;
  add_quad(m, {-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h});  // bottom
  add_quad(m, {h, -h, -h}, {-h, -h, -h}, {-h, h, -h}, {h, h, -h});  // back
  // The edges (1, 0, 0) and (0, 1, -1) give a normal leaning equally towards +y and +z.
  add_quad(m, {-h, -h, h}, {h, -h, h}, {h, h, -h}, {-h, h, -h});    // slope
  // The sides pass their own texture coordinates, since their right angle sits at a lower corner
  // and not under a centred tip.
  add_triangle(m, {h, -h, h}, {h, -h, -h}, {h, h, -h}, {0, 0}, {1, 0}, {1, 1});
  add_triangle(m, {-h, -h, -h}, {-h, -h, h}, {-h, h, -h}, {0, 0}, {1, 0}, {0, 1});
  return m;
}

}  // namespace

// Numbers from kShapeCount up are the coarse meshes and must stay in step with coarse_mesh(). With
// 7 shapes, number 8 is the sphere of 6 rings and 8 segments. Lower numbers are cast back to the
// enum.
MeshData make_mesh(int mesh) {
  switch (mesh) {
    case kShapeCount + 0:
      return cylinder(8);
    case kShapeCount + 1:
      return sphere(6, 8, 0.0f);
    case kShapeCount + 2:
      return sphere(6, 8, 0.5f);
    case kShapeCount + 3:
      return cone(8);
    default:
      return make_mesh(static_cast<engine::MeshShape>(mesh));
  }
}

int coarse_mesh(engine::MeshShape shape) {
  switch (shape) {
    case engine::MeshShape::Cylinder:
      return kShapeCount + 0;
    case engine::MeshShape::Sphere:
      return kShapeCount + 1;
    case engine::MeshShape::Capsule:
      return kShapeCount + 2;
    case engine::MeshShape::Cone:
      return kShapeCount + 3;
    default:
      return static_cast<int>(shape);
  }
}

MeshData make_mesh(engine::MeshShape shape) {
  switch (shape) {
    case engine::MeshShape::Box:
      return box();
    case engine::MeshShape::Cylinder:
      return cylinder(12);
    case engine::MeshShape::Sphere:
      return sphere(8, 12, 0.0f);
    case engine::MeshShape::Plane:
      return plane();
    case engine::MeshShape::Capsule:
      // A cap of 0.5 makes the body twice as tall as wide before it is squeezed into the unit box,
      // so a size of 1 by 2 by 1 gives round ends.
      return sphere(8, 12, 0.5f);
    case engine::MeshShape::Cone:
      return cone(12);
    case engine::MeshShape::Wedge:
      return wedge();
  }
  // Reached by a value that matches no case, such as an out-of-range number from make_mesh(int),
  // which then shows as a box.
  return box();
}

}  // namespace frontend
