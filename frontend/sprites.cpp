/*
 * Paints a fixed set of interface shapes into the atlas and answers lookups by name. Shapes are
 * described as signed distances (negative inside) in a cell spanning -1 to 1, joined and cut with
 * min and max, then turned into colour and alpha. build() samples each shape's paint function
 * pixel by pixel, writes the result into its cell and records the texture coordinates and border.
 * find() translates an alias if there is one and searches what build() recorded, so it has nothing
 * to return until build() has run.
 */
#include "frontend/sprites.hpp"

#include <algorithm>
#include <cmath>
#include <functional>

namespace frontend {
namespace {

// Signed distances in a cell spanning [-1, 1] on both axes (y up).
float circle(glm::vec2 p, glm::vec2 c, float r) {
  return glm::length(p - c) - r;
}
// Adds two terms of which one is zero: the distance to the box from outside, or the negative depth
// inside. At the centre of a box with half size (0.5, 0.25) the depth is -0.25.
float box(glm::vec2 p, glm::vec2 c, glm::vec2 half) {
  const glm::vec2 d = glm::abs(p - c) - half;
  return glm::length(glm::max(d, glm::vec2(0.0f))) + std::min(std::max(d.x, d.y), 0.0f);
}
// Shrinks the box by r and then grows the distance field by r, which rounds the corners while the
// outer size stays at half. r must not exceed the smaller half size.
float rounded(glm::vec2 p, glm::vec2 c, glm::vec2 half, float r) {
  return box(p, c, half - r) - r;
}
float segment(glm::vec2 p, glm::vec2 a, glm::vec2 b, float r) {
  const glm::vec2 pa = p - a, ba = b - a;
  // h is where p projects onto the line, held to 0..1 so that points beyond an end measure to that
  // end, giving round caps. a and b must differ, or this divides by zero.
  const float h = std::clamp(glm::dot(pa, ba) / glm::dot(ba, ba), 0.0f, 1.0f);
  return glm::length(pa - ba * h) - r;
}
float triangle(glm::vec2 p, glm::vec2 a, glm::vec2 b, glm::vec2 c) {
  // Negative inside; exact enough for icons.
  auto edge = [&](glm::vec2 u, glm::vec2 v) {
    const glm::vec2 e = v - u;
    const glm::vec2 n = glm::normalize(glm::vec2(e.y, -e.x));
    return glm::dot(p - u, n);
  };
  // The sign of the cross product tells which way the corners wind, and s flips the edge normals
  // to point outwards, so callers may list corners in either order. Arrow_right's corners give
  // -1.2, clockwise, hence s = -1.
  const float s = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x) > 0 ? 1.0f : -1.0f;
  return std::max({edge(a, b) * s, edge(b, c) * s, edge(c, a) * s});
}
// A closed polygon: distance to the nearest edge, negative inside.
float polygon(glm::vec2 p, const std::vector<glm::vec2>& v) {
  float d = 1e9f;
  bool inside = false;
  // j trails i by one and starts at the last point, so the closing edge is included without
  // repeating the first point.
  for (std::size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
    const glm::vec2 e = v[j] - v[i], w = p - v[i];
    const glm::vec2 b = w - e * std::clamp(glm::dot(w, e) / glm::dot(e, e), 0.0f, 1.0f);
    d = std::min(d, glm::length(b));
    // Counts the edges that a ray from p towards +x crosses; an odd count means inside. The first
    // test is false for a horizontal edge, which also keeps the division below from dividing by
    // zero.
    if ((v[i].y > p.y) != (v[j].y > p.y) &&
        p.x < (v[j].x - v[i].x) * (p.y - v[i].y) / (v[j].y - v[i].y) + v[i].x)
      inside = !inside;
  }
  return inside ? -d : d;
}
// The nearer of two shapes wins, so the result is negative wherever either one is.
float unite(float a, float b) {
  return std::min(a, b);
}
// Keeps what is in a and outside b. The order of calls matters: a part united after a cut is not
// affected by that cut.
float cut(float a, float b) {
  return std::max(a, -b);
}
// w is half the thickness of the band, so the ring runs from r - w to r + w.
float ring(glm::vec2 p, glm::vec2 c, float r, float w) {
  return std::abs(circle(p, c, r)) - w;
}

// One entry of the sprite table. paint gets a point in cell coordinates and the width of the soft
// edge in the same units, and returns colour with alpha.
struct Shape {
  const char* name;
  float border;  // nine-slice border, fraction of the cell
  float border_pixels;
  // Colour and alpha at a point; most icons are white with coverage.
  std::function<glm::vec4(glm::vec2, float /*aa*/)> paint;
};

// Alpha falls in a straight line across the edge: 1 at d = -aa/2, 0.5 on the edge itself and 0 at
// d = aa/2. The colour stays c throughout, so the edge fades in alpha alone.
glm::vec4 fill(float d, float aa, glm::vec3 c = glm::vec3(1.0f)) {
  return {c, std::clamp(0.5f - d / aa, 0.0f, 1.0f)};
}

// Wraps a plain distance function as a white paint function. The inner lambda holds its own copy
// of sdf, so the result can outlive the call.
std::function<glm::vec4(glm::vec2, float)> icon(std::function<float(glm::vec2)> sdf) {
  return [sdf](glm::vec2 p, float aa) { return fill(sdf(p), aa); };
}

glm::vec2 rot(glm::vec2 p, float a) {
  return {p.x * std::cos(a) - p.y * std::sin(a), p.x * std::sin(a) + p.y * std::cos(a)};
}

// The position in this list decides the cell a sprite gets in build(). The list is made anew on
// each call.
std::vector<Shape> shapes() {
  std::vector<Shape> s;
  // The corner takes (0.02 + 0.62) / 2 = 0.32 of the cell's width, so a border of 0.34 holds the
  // whole curve and leaves only straight edges in the parts that stretch. A larger radius needs a
  // larger border.
  s.push_back({"rounded", 0.34f, 18.0f, icon([](glm::vec2 p) {
                 return rounded(p, {0, 0}, {0.98f, 0.98f}, 0.62f);
               })});
  s.push_back({"panel", 0.34f, 22.0f, [](glm::vec2 p, float aa) {
                 const float d = rounded(p, {0, 0}, {0.98f, 0.98f}, 0.62f);
                 // The shade runs from 0.88 at the bottom to 1 at the top. The rim below replaces
                 // the colour but keeps c.a, so the outer edge stays smooth.
                 glm::vec4 c = fill(d, aa, glm::vec3(0.94f + 0.06f * p.y));
                 if (d > -0.09f) c = glm::vec4(glm::vec3(0.72f), c.a);  // rim
                 return c;
               }});
  s.push_back({"button", 0.34f, 16.0f, [](glm::vec2 p, float aa) {
                 const float d = rounded(p, {0, 0}, {0.98f, 0.98f}, 0.62f);
                 // Full brightness in the upper half, then down to 0.86 at the bottom. Both
                 // branches give 1 at p.y = 0, so there is no visible step.
                 const float shade = p.y > 0.0f ? 1.0f : 0.86f + 0.14f * (1.0f + p.y);
                 glm::vec4 c = fill(d, aa, glm::vec3(shade));
                 if (d > -0.07f) c = glm::vec4(glm::vec3(shade * 0.8f), c.a);
                 return c;
               }});
  // A radius of 0.96 makes the ends almost half circles; they take (0.02 + 0.96) / 2 = 0.49 of the
  // cell, which is the border.
  s.push_back({"bar", 0.49f, 10.0f, icon([](glm::vec2 p) {
                 return rounded(p, {0, 0}, {0.98f, 0.98f}, 0.96f);
               })});
  s.push_back({"circle", 0.0f, 0.0f, icon([](glm::vec2 p) { return circle(p, {0, 0}, 0.97f); })});
  s.push_back({"ring", 0.0f, 0.0f, icon([](glm::vec2 p) { return ring(p, {0, 0}, 0.86f, 0.1f); })});
  // Alpha is the square of 1 - r, so it drops quickly from the middle: 0.25 at half the radius and
  // 0 at the cell's edge. There is no hard edge, so aa goes unused.
  s.push_back({"glow", 0.0f, 0.0f, [](glm::vec2 p, float) {
                 const float r = glm::length(p);
                 return glm::vec4(
                     1.0f, 1.0f, 1.0f,
                     std::clamp(1.0f - r, 0.0f, 1.0f) * std::clamp(1.0f - r, 0.0f, 1.0f));
               }});
  // Opaque at the bottom of the cell and clear at the top.
  s.push_back({"gradient", 0.0f, 0.0f, [](glm::vec2 p, float) {
                 return glm::vec4(1.0f, 1.0f, 1.0f, std::clamp(0.5f - 0.5f * p.y, 0.0f, 1.0f));
               }});
  s.push_back({"arrow_right", 0.0f, 0.0f, icon([](glm::vec2 p) {
                 return unite(triangle(p, {0.05f, 0.75f}, {0.85f, 0.0f}, {0.05f, -0.75f}),
                              box(p, {-0.4f, 0.0f}, {0.45f, 0.25f}));
               })});
  s.push_back({"arrow_left", 0.0f, 0.0f, icon([](glm::vec2 p) {
                 // Mirrors the sample point instead of the shape, so all four arrows share the
                 // numbers of arrow_right.
                 p.x = -p.x;
                 return unite(triangle(p, {0.05f, 0.75f}, {0.85f, 0.0f}, {0.05f, -0.75f}),
                              box(p, {-0.4f, 0.0f}, {0.45f, 0.25f}));
               })});
  s.push_back({"arrow_up", 0.0f, 0.0f, icon([](glm::vec2 p) {
                 // Swapping the axes sends the point (0, 0.85) to (0.85, 0), the tip of the right
                 // arrow, so the tip is drawn at the top.
                 p = glm::vec2(p.y, p.x);
                 return unite(triangle(p, {0.05f, 0.75f}, {0.85f, 0.0f}, {0.05f, -0.75f}),
                              box(p, {-0.4f, 0.0f}, {0.45f, 0.25f}));
               })});
  s.push_back({"arrow_down", 0.0f, 0.0f, icon([](glm::vec2 p) {
                 p = glm::vec2(-p.y, p.x);
                 return unite(triangle(p, {0.05f, 0.75f}, {0.85f, 0.0f}, {0.05f, -0.75f}),
                              box(p, {-0.4f, 0.0f}, {0.45f, 0.25f}));
               })});
  s.push_back({"pause", 0.0f, 0.0f, icon([](glm::vec2 p) {
                 return unite(rounded(p, {-0.32f, 0}, {0.17f, 0.62f}, 0.06f),
                              rounded(p, {0.32f, 0}, {0.17f, 0.62f}, 0.06f));
               })});
  s.push_back({"play", 0.0f, 0.0f, icon([](glm::vec2 p) {
                 return triangle(p, {-0.45f, 0.7f}, {0.7f, 0.0f}, {-0.45f, -0.7f});
               })});
  s.push_back({"close", 0.0f, 0.0f, icon([](glm::vec2 p) {
                 return unite(segment(p, {-0.6f, -0.6f}, {0.6f, 0.6f}, 0.13f),
                              segment(p, {-0.6f, 0.6f}, {0.6f, -0.6f}, 0.13f));
               })});
  s.push_back({"check", 0.0f, 0.0f, icon([](glm::vec2 p) {
                 return unite(segment(p, {-0.65f, 0.0f}, {-0.2f, -0.45f}, 0.13f),
                              segment(p, {-0.2f, -0.45f}, {0.7f, 0.55f}, 0.13f));
               })});
  s.push_back({"star", 0.0f, 0.0f, icon([](glm::vec2 p) {
                 // Built on the first call and then reused, since this function runs for each
                 // pixel of the cell.
                 static const std::vector<glm::vec2> points = [] {
                   std::vector<glm::vec2> v;
                   for (int k = 0; k < 10; ++k) {
                     // Ten points, 36 degrees apart, alternate between the outer and the inner
                     // radius. Sine goes to x and cosine to y, so the first tip points straight
                     // up.
                     const float a = 3.14159265f * static_cast<float>(k) / 5.0f;
                     const float r = k % 2 == 0 ? 0.95f : 0.4f;
                     v.emplace_back(r * std::sin(a), r * std::cos(a) - 0.05f);
                   }
                   return v;
                 }();
                 return polygon(p, points);
               })});
  s.push_back({"coin", 0.0f, 0.0f, [](glm::vec2 p, float aa) {
                 const float d = circle(p, {0, 0}, 0.92f);
                 glm::vec4 c = fill(d, aa, glm::vec3(1.0f, 0.8f, 0.2f));
                 // Darkens the band between radii 0.68 and 0.92. Being a test on the sign, it has
                 // a hard inner edge, while c.a keeps the outer edge soft.
                 if (circle(p, {0, 0}, 0.68f) > 0.0f && d < 0.0f)
                   c = glm::vec4(0.9f, 0.62f, 0.1f, c.a);
                 if (box(p, {0, 0}, {0.12f, 0.4f}) < 0.0f) c = glm::vec4(0.85f, 0.55f, 0.08f, c.a);
                 return c;
               }});
  s.push_back({"fuel", 0.0f, 0.0f, icon([](glm::vec2 p) {
                 float d = rounded(p, {-0.2f, -0.05f}, {0.42f, 0.72f}, 0.08f);
                 d = cut(d, box(p, {-0.2f, 0.32f}, {0.26f, 0.18f}));
                 d = unite(d, segment(p, {0.22f, 0.35f}, {0.6f, 0.35f}, 0.07f));
                 d = unite(d, segment(p, {0.6f, 0.35f}, {0.6f, -0.5f}, 0.07f));
                 return d;
               })});
  s.push_back({"health", 0.0f, 0.0f, icon([](glm::vec2 p) {
                 return unite(box(p, {0, 0}, {0.22f, 0.7f}), box(p, {0, 0}, {0.7f, 0.22f}));
               })});
  s.push_back({"heart", 0.0f, 0.0f, icon([](glm::vec2 p) {
                 return unite(
                     unite(circle(p, {-0.33f, 0.25f}, 0.38f), circle(p, {0.33f, 0.25f}, 0.38f)),
                     triangle(p, {-0.69f, 0.12f}, {0.69f, 0.12f}, {0.0f, -0.78f}));
               })});
  s.push_back({"door", 0.0f, 0.0f, icon([](glm::vec2 p) {
                 float d = rounded(p, {0, 0}, {0.5f, 0.82f}, 0.08f);
                 // Hollows out the frame before the two bars go in; cutting afterwards would
                 // remove the bars as well.
                 d = cut(d, box(p, {0, 0}, {0.38f, 0.7f}));
                 d = unite(d, box(p, {-0.12f, 0}, {0.04f, 0.7f}));
                 d = unite(d, box(p, {0.12f, 0}, {0.04f, 0.7f}));
                 return d;
               })});
  s.push_back({"headlight", 0.0f, 0.0f, icon([](glm::vec2 p) {
                 // The disc spans x from -0.7 to 0.3 and the box removes what lies left of -0.45,
                 // which leaves a lamp with a flat back.
                 float d = cut(circle(p, {-0.2f, 0}, 0.5f), box(p, {-0.75f, 0}, {0.3f, 0.8f}));
                 for (float y : {-0.4f, 0.0f, 0.4f})
                   d = unite(d, segment(p, {0.42f, y}, {0.85f, y}, 0.07f));
                 return d;
               })});
  s.push_back({"lock", 0.0f, 0.0f, icon([](glm::vec2 p) {
                 float d = rounded(p, {0, -0.3f}, {0.55f, 0.42f}, 0.08f);
                 // Adding 1 below y = 0.2 lifts the ring's distance, which is at least -0.09, well
                 // above zero. There the ring no longer counts in the union, and its upper half
                 // remains.
                 d = unite(d, ring(p, {0, 0.2f}, 0.35f, 0.09f) + (p.y < 0.2f ? 1.0f : 0.0f));
                 return cut(d, circle(p, {0, -0.3f}, 0.1f));
               })});
  s.push_back({"wheel", 0.0f, 0.0f, icon([](glm::vec2 p) {
                 float d = ring(p, {0, 0}, 0.82f, 0.12f);
                 d = unite(d, circle(p, {0, 0}, 0.2f));
                 d = unite(d, segment(p, {0, 0}, {-0.8f, -0.05f}, 0.08f));
                 d = unite(d, segment(p, {0, 0}, {0.8f, -0.05f}, 0.08f));
                 d = unite(d, segment(p, {0, 0}, {0, -0.8f}, 0.08f));
                 d = unite(d, box(p, {0, 0.78f}, {0.04f, 0.1f}));
                 return d;
               })});
  s.push_back({"pedal", 0.0f, 0.0f, icon([](glm::vec2 p) {
                 float d = rounded(p, {0, 0}, {0.55f, 0.85f}, 0.2f);
                 for (float y : {-0.45f, -0.15f, 0.15f, 0.45f})
                   d = cut(d, box(p, {0, y}, {0.38f, 0.05f}));
                 return d;
               })});
  s.push_back({"moon", 0.0f, 0.0f, icon([](glm::vec2 p) {
                 // The second disc is smaller and shifted up and to the right, so the crescent is
                 // thickest at the lower left.
                 return cut(circle(p, {0, 0}, 0.8f), circle(p, {0.38f, 0.26f}, 0.62f));
               })});
  s.push_back({"clock", 0.0f, 0.0f, icon([](glm::vec2 p) {
                 return unite(ring(p, {0, 0}, 0.78f, 0.11f),
                              unite(segment(p, {0, 0}, {0, 0.5f}, 0.08f),
                                    segment(p, {0, 0}, {0.35f, -0.1f}, 0.08f)));
               })});
  s.push_back({"home", 0.0f, 0.0f, icon([](glm::vec2 p) {
                 float d = unite(triangle(p, {-0.8f, 0.05f}, {0.8f, 0.05f}, {0, 0.8f}),
                                 box(p, {0, -0.4f}, {0.55f, 0.45f}));
                 return cut(d, box(p, {0, -0.55f}, {0.15f, 0.3f}));
               })});
  s.push_back({"restart", 0.0f, 0.0f, icon([](glm::vec2 p) {
                 float d = ring(p, {0, 0}, 0.6f, 0.12f);
                 // The wedge covers the directions from 0 to 45 degrees and reaches x = 0.9, past
                 // the ring's outer radius of 0.72, so it opens a clean gap. The arrow head is
                 // united after the cut and starts at the lower end of that gap.
                 d = cut(d, triangle(p, {0.0f, 0.0f}, {0.9f, 0.9f}, {0.9f, 0.0f}));
                 return unite(d, triangle(p, {0.35f, 0.0f}, {0.95f, 0.0f}, {0.65f, -0.4f}));
               })});
  s.push_back(
      {"settings", 0.0f, 0.0f, icon([](glm::vec2 p) {
         float d = circle(p, {0, 0}, 0.55f);
         // Turns the point by steps of about 45 degrees and tests the same box each time, giving
         // eight teeth. They start at 0.5 from the centre, inside the disc's radius of 0.55, so
         // they join it.
         for (int i = 0; i < 8; ++i)
           d = unite(d, box(rot(p, 0.785f * static_cast<float>(i)), {0, 0.68f}, {0.13f, 0.18f}));
         return cut(d, circle(p, {0, 0}, 0.24f));
       })});
  s.push_back({"pin", 0.0f, 0.0f, icon([](glm::vec2 p) {
                 float d = unite(circle(p, {0, 0.25f}, 0.5f),
                                 triangle(p, {-0.43f, 0.0f}, {0.43f, 0.0f}, {0, -0.85f}));
                 return cut(d, circle(p, {0, 0.25f}, 0.2f));
               })});
  s.push_back({"bus", 0.0f, 0.0f, icon([](glm::vec2 p) {
                 float d = rounded(p, {0, 0.1f}, {0.85f, 0.5f}, 0.15f);
                 for (float x : {-0.55f, -0.15f, 0.25f})
                   d = cut(d, box(p, {x, 0.28f}, {0.14f, 0.15f}));
                 d = cut(d, box(p, {0.65f, 0.15f}, {0.1f, 0.3f}));
                 d = unite(d, circle(p, {-0.5f, -0.45f}, 0.18f));
                 return unite(d, circle(p, {0.5f, -0.45f}, 0.18f));
               })});
  s.push_back({"phone", 0.0f, 0.0f, icon([](glm::vec2 p) {
                 float d = rounded(p, {0, 0}, {0.42f, 0.8f}, 0.12f);
                 d = cut(d, box(p, {0, 0.05f}, {0.32f, 0.58f}));
                 return unite(d, circle(p, {0, -0.68f}, 0.06f));
               })});
  // A horn: a mouthpiece, the flare, and the sound going out.
  s.push_back({"horn", 0.0f, 0.0f, icon([](glm::vec2 p) {
                 float d = box(p, {-0.62f, 0.0f}, {0.2f, 0.16f});
                 d = unite(d, triangle(p, {-0.45f, 0.0f}, {0.25f, 0.55f}, {0.25f, -0.55f}));
                 // Taking the max with 0.35 - p.x keeps just the part of each ring to the right of
                 // x = 0.35, so the arcs stay clear of the flare, which ends at 0.25.
                 for (float r : {0.45f, 0.75f})
                   d = unite(d, std::max(ring(p, {0.2f, 0.0f}, r, 0.07f), 0.35f - p.x));
                 return d;
               })});
  s.push_back({"video", 0.0f, 0.0f, icon([](glm::vec2 p) {
                 float d = rounded(p, {-0.15f, 0}, {0.6f, 0.45f}, 0.1f);
                 return unite(d, triangle(p, {0.4f, 0.0f}, {0.9f, 0.4f}, {0.9f, -0.4f}));
               })});
  s.push_back({"map", 0.0f, 0.0f, icon([](glm::vec2 p) {
                 // A folded paper map: zig-zag panels (straight bars read as
                 // a pause sign beside the pause button) with a route on it.
                 float d = polygon(p, {{-0.85f, -0.6f},
                                       {-0.28f, -0.78f},
                                       {0.28f, -0.6f},
                                       {0.85f, -0.78f},
                                       {0.85f, 0.6f},
                                       {0.28f, 0.78f},
                                       {-0.28f, 0.6f},
                                       {-0.85f, 0.78f}});
                 // The two creases run between corners of the outline above, so moving a corner
                 // means moving its crease too.
                 d = cut(d, segment(p, {-0.28f, -0.78f}, {-0.28f, 0.6f}, 0.035f));
                 d = cut(d, segment(p, {0.28f, -0.6f}, {0.28f, 0.78f}, 0.035f));
                 d = cut(d, segment(p, {-0.6f, -0.35f}, {-0.05f, 0.1f}, 0.06f));
                 return cut(d, segment(p, {-0.05f, 0.1f}, {0.55f, 0.3f}, 0.06f));
               })});
  s.push_back({"minimap_frame", 0.0f, 0.0f, icon([](glm::vec2 p) {
                 return ring(p, {0, 0}, 0.93f, 0.06f);
               })});
  s.push_back({"marker", 0.0f, 0.0f, [](glm::vec2 p, float aa) {
                 const float d = circle(p, {0, 0}, 0.8f);
                 glm::vec4 c = fill(d, aa);
                 // The outermost 0.22 turns dark, which leaves a white disc of radius 0.58 for a
                 // tint to colour.
                 if (d > -0.22f) c = glm::vec4(glm::vec3(0.1f), c.a);
                 return c;
               }});
  s.push_back({"player_arrow", 0.0f, 0.0f, [](glm::vec2 p, float aa) {
                 const float d = triangle(p, {0.0f, 0.85f}, {0.65f, -0.7f}, {-0.65f, -0.7f});
                 glm::vec4 c = fill(d, aa);
                 if (d > -0.16f) c = glm::vec4(glm::vec3(0.1f), c.a);
                 return c;
               }});
  return s;
}

struct Alias {
  const char* alias;
  const char* name;
};
// Matching is exact, capitals included. Each target must be a name from shapes(), and no target
// may itself be an alias, because find() keeps walking the table after a match and would translate
// it again.
constexpr Alias kAliases[] = {
    {"RoundedRect", "rounded"},
    {"Panel", "panel"},
    {"Button", "button"},
    {"Bar", "bar"},
    {"Circle", "circle"},
    {"Knob", "circle"},
    {"Background", "panel"},
    {"Dialog", "panel"},
    {"Coin", "coin"},
    {"Fuel", "fuel"},
    {"Health", "health"},
    {"Door", "door"},
    {"HeadLight", "headlight"},
    {"HeadLights", "headlight"},
    {"Pause", "pause"},
    {"Play", "play"},
    {"Close", "close"},
    {"Lock", "lock"},
    {"Locked", "lock"},
    {"Star", "star"},
    {"Steer", "wheel"},
    {"SteeringWheel", "wheel"},
    {"Wheel", "wheel"},
    {"Tilt", "phone"},
    {"Horn", "horn"},
    {"Accelerometer", "phone"},
    {"Buttons", "arrow_right"},
    {"Left", "arrow_left"},
    {"Right", "arrow_right"},
    {"Home", "home"},
    {"Restart", "restart"},
    {"Settings", "settings"},
    {"Video", "video"},
    {"Clock", "clock"},
    {"Timer", "clock"},
    {"Bus", "bus"},
    {"Map", "map"},
    {"Marker", "marker"},
    {"Pin", "pin"},
    {"Check", "check"},
    {"Tick", "check"},
    {"Gas", "pedal"},
    {"Brake", "pedal"},
    {"Pedal", "pedal"},
};

}  // namespace

// Can be called again, but that clears sprites_ and so invalidates pointers that find() gave out.
// The atlas must already have its pixel storage, as pixels are written in place.
void SpriteSheet::build(Atlas& atlas) {
  sprites_.clear();
  const auto list = shapes();
  const int per_row = Atlas::kWidth / kCell;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const int cx = static_cast<int>(i) % per_row;
    const int cy = static_cast<int>(i) / per_row;
    const int x0 = cx * kCell;
    const int y0 = Atlas::kSpriteY + cy * kCell;
    // Stops at the first cell that would reach into the last four rows. Shapes from there on get
    // neither pixels nor an entry, so the order in shapes() decides who fits.
    if (y0 + kCell > Atlas::kHeight - 4) break;  // keep clear of the white texel
    // About 0.0255, or 1.2 pixels, because neighbouring samples are 2 / 96 = 0.0208 apart.
    const float aa = 2.0f / static_cast<float>(kCell - 2) * 1.2f;
    // The outermost pixel on each side of the cell is left unwritten, so neighbouring sprites do
    // not touch.
    for (int y = 1; y < kCell - 1; ++y)
      for (int x = 1; x < kCell - 1; ++x) {
        // Row 0 of the cell is its bottom (v grows upwards as y does).
        const glm::vec2 p(((static_cast<float>(x) + 0.5f) / kCell) * 2.0f - 1.0f,
                          ((static_cast<float>(y) + 0.5f) / kCell) * 2.0f - 1.0f);
        // The clamp keeps the product with 255 within a byte; a value above 1 would wrap round in
        // the cast.
        const glm::vec4 c = glm::clamp(list[i].paint(p, aa), 0.0f, 1.0f);
        std::uint8_t* px =
            &atlas.rgba[static_cast<std::size_t>(((y0 + y) * Atlas::kWidth + x0 + x) * 4)];
        for (int k = 0; k < 4; ++k) px[k] = static_cast<std::uint8_t>(std::lround(c[k] * 255.0f));
      }
    Sprite s;
    s.name = list[i].name;
    // Pixel 1 is the first one painted and its centre lies at 1.5. Texture coordinates that stop
    // there let linear filtering read painted pixels alone, with nothing from the margin or the
    // next cell.
    const float inset = 1.5f;
    s.uv_min = {(static_cast<float>(x0) + inset) / Atlas::kWidth,
                (static_cast<float>(y0) + inset) / Atlas::kHeight};
    s.uv_max = {(static_cast<float>(x0 + kCell) - inset) / Atlas::kWidth,
                (static_cast<float>(y0 + kCell) - inset) / Atlas::kHeight};
    s.border = list[i].border;
    s.border_pixels = list[i].border_pixels;
    sprites_.push_back(s);
  }
}

// The result points into sprites_ and holds until the next build(). A name that is no alias goes
// on to the second loop unchanged.
const Sprite* SpriteSheet::find(std::string_view name) const {
  for (const Alias& a : kAliases)
    if (name == a.alias) name = a.name;
  for (const Sprite& s : sprites_)
    if (s.name == name) return &s;
  return nullptr;
}

// Reads the tables and not sprites_, so it works without an atlas or a call to build().
std::vector<std::string> SpriteSheet::names() {
  std::vector<std::string> out;
  for (const Shape& s : shapes()) out.emplace_back(s.name);
  for (const Alias& a : kAliases) out.emplace_back(a.alias);
  return out;
}

}  // namespace frontend
