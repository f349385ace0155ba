#include "frontend/textures.hpp"

#include <algorithm>
#include <cmath>

#include <glm/glm.hpp>

namespace frontend {
namespace {

// Aliases keep the content free to use the natural word for a surface.
struct Alias {
  std::string_view alias;
  std::string_view name;
};
constexpr Alias kAliases[] = {
    {"asphalt", "road"},      {"street", "road"},      {"lane", "road"},
    {"pavement", "sidewalk"}, {"kerb", "sidewalk"},    {"tiles", "sidewalk"},
    {"lawn", "grass"},        {"park", "grass"},       {"sea", "water"},
    {"river", "water"},       {"facade", "building"},  {"windows", "building"},
    {"parking", "parking"},   {"chevrons", "parking"}, {"zebra", "crossing"},
    {"sky", "sky"},           {"dome", "sky"},         {"bark", "wood"},
    {"leaves", "foliage"},    {"tree", "foliage"},     {"roof", "roof"},
    {"glass", "glass"},       {"arrow", "arrow"},      {"shadow", "blob"},
    {"display", "sign"},
};

// Mixes a texel position and a seed into 32 bits. The casts matter: unsigned products wrap, while
// the same products in int would overflow, which is undefined.
std::uint32_t hash(int x, int y, int seed) {
  std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u +
                    static_cast<std::uint32_t>(y) * 668265263u +
                    static_cast<std::uint32_t>(seed) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}
// Keeps the low 16 bits of the hash, giving 0 to 1 with both ends included. Dividing x and y by a
// whole number before the call gives blocks of equal value, so x / 4 makes patches four texels
// wide.
float noise(int x, int y, int seed) {
  return static_cast<float>(hash(x, y, seed) & 0xffff) / 65535.0f;
}

// Is 1 between lo and hi and 0 outside, with a soft ramp reaching edge to either side of each
// limit. With lo 0.045 and edge 0.006 the rise runs from 0.039 to 0.051. A band narrower than
// twice the edge would not reach 1.
float smooth_band(float x, float lo, float hi, float edge) {
  return glm::smoothstep(lo - edge, lo + edge, x) *
         (1.0f - glm::smoothstep(hi - edge, hi + edge, x));
}

using Shader = glm::vec4 (*)(float u, float v, int x, int y);

glm::vec4 white(float, float, int, int) {
  return glm::vec4(1.0f);
}

// Across u: kerb-side lines near the edges, a dashed centre line; v runs
// along the road, one texture length per dash period.
glm::vec4 road(float u, float v, int x, int y) {
  const float grain = 0.9f + 0.1f * noise(x, y, 1);
  glm::vec3 c = glm::vec3(0.27f, 0.28f, 0.30f) * grain;
  const float edge =
      smooth_band(u, 0.045f, 0.075f, 0.006f) + smooth_band(u, 0.925f, 0.955f, 0.006f);
  const float dash = smooth_band(u, 0.485f, 0.515f, 0.006f) * smooth_band(v, 0.1f, 0.6f, 0.01f);
  c = glm::mix(c, glm::vec3(0.92f, 0.92f, 0.88f), std::min(1.0f, edge));
  c = glm::mix(c, glm::vec3(0.95f, 0.82f, 0.25f), dash);
  return glm::vec4(c, 1.0f);
}

glm::vec4 sidewalk(float u, float v, int x, int y) {
  const float gu = std::fmod(u * 4.0f, 1.0f), gv = std::fmod(v * 4.0f, 1.0f);
  // Distance to the nearest border of the slab, in slab widths. Both neighbours darken their own
  // 0.03, so a joint is 0.06 of a slab wide.
  const float joint = std::min(std::min(gu, 1.0f - gu), std::min(gv, 1.0f - gv));
  // The truncated coordinates are the slab's index, 0 to 3 each way, so one slab has a single tone
  // while the next line adds grain per texel.
  const float tile = 0.92f + 0.08f * noise(static_cast<int>(u * 4), static_cast<int>(v * 4), 2);
  float shade = tile * (0.95f + 0.05f * noise(x, y, 3));
  if (joint < 0.03f) shade *= 0.72f;
  return glm::vec4(glm::vec3(0.78f, 0.76f, 0.72f) * shade, 1.0f);
}

glm::vec4 grass(float, float, int x, int y) {
  const float n = noise(x, y, 4) * 0.6f + noise(x / 4, y / 4, 5) * 0.4f;
  return glm::vec4(glm::mix(glm::vec3(0.30f, 0.50f, 0.20f), glm::vec3(0.42f, 0.62f, 0.26f), n),
                   1.0f);
}

glm::vec4 water(float u, float v, int, int) {
  // The waves make whole numbers of cycles across u and v, so the pattern meets itself where the
  // texture repeats. The weights keep w between 0 and 1.
  const float w = 0.5f + 0.25f * std::sin((u * 3.0f + v * 2.0f) * 6.2832f) +
                  0.25f * std::sin((u * 5.0f - v * 4.0f) * 6.2832f);
  return glm::vec4(glm::mix(glm::vec3(0.12f, 0.35f, 0.52f), glm::vec3(0.26f, 0.55f, 0.70f), w),
                   1.0f);
}

// One storey and one bay per repeat: a window with a frame and a sill.
glm::vec4 building(float u, float v, int x, int y) {
  const float wall = 0.93f + 0.07f * noise(x, y, 6);
  const bool window = u > 0.22f && u < 0.78f && v > 0.28f && v < 0.8f;
  if (window) {
    // Alpha below 1 marks the glass that lights up at night.
    const float glint = v > 0.62f ? 1.0f : 0.8f;
    return glm::vec4(glm::vec3(0.30f, 0.42f, 0.55f) * glint, 0.5f);
  }
  // The window has already returned, so this larger rectangle colours only the rim left around it.
  const bool frame = u > 0.18f && u < 0.82f && v > 0.22f && v < 0.84f;
  return glm::vec4(glm::vec3(frame ? 0.7f : 1.0f) * wall, 1.0f);
}

// Chevrons pointing along +v; a scrolling offset makes them run.
glm::vec4 parking(float u, float v, int, int) {
  // Distance from the centre line is added to v, so the arms lag behind the tip: a band starting
  // at v = 0.05 in the middle starts at 0.05 - 0.4 = -0.35 at the side, which wraps to 0.15. The
  // period of 0.5 fits two chevrons and repeats cleanly along v.
  const float d = std::fmod(v + std::abs(u - 0.5f) * 0.8f, 0.5f);
  const float on = smooth_band(d, 0.05f, 0.25f, 0.02f);
  return glm::vec4(glm::mix(glm::vec3(0.1f, 0.35f, 0.9f), glm::vec3(1.0f), on), 1.0f);
}

glm::vec4 crossing(float u, float, int x, int y) {
  const float stripe = smooth_band(std::fmod(u * 6.0f, 1.0f), 0.15f, 0.65f, 0.03f);
  const glm::vec3 c = glm::mix(glm::vec3(0.27f, 0.28f, 0.30f) * (0.9f + 0.1f * noise(x, y, 7)),
                               glm::vec3(0.93f), stripe);
  return glm::vec4(c, 1.0f);
}

// Zenith at v = 1, horizon at v = 0.5, below it the ground haze.
glm::vec4 sky(float u_of_sky, float v, int x, int y) {
  const float t = glm::clamp((v - 0.5f) * 2.0f, 0.0f, 1.0f);
  glm::vec3 c =
      glm::mix(glm::vec3(0.78f, 0.86f, 0.93f), glm::vec3(0.33f, 0.55f, 0.85f), std::sqrt(t));
  // Soft clouds: smoothed value noise at two scales, thinning towards the zenith.
  auto smooth_noise = [](float fx, float fy, int seed) {
    const int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
    const float tx = glm::smoothstep(0.0f, 1.0f, fx - static_cast<float>(ix));
    const float ty = glm::smoothstep(0.0f, 1.0f, fy - static_cast<float>(iy));
    // Wraps every 8 cells across, so the dome has no seam.
    auto n = [&](int a, int b) { return noise(((a % 8) + 8) % 8, b, seed); };
    return glm::mix(glm::mix(n(ix, iy), n(ix + 1, iy), tx),
                    glm::mix(n(ix, iy + 1), n(ix + 1, iy + 1), tx), ty);
  };
  (void)x;
  (void)y;
  const float fx = u_of_sky * 8.0f, fy = v * 24.0f;
  const float cloud =
      0.65f * smooth_noise(fx, fy, 8) + 0.35f * smooth_noise(fx * 2.0f, fy * 2.0f, 9);
  const float cover =
      glm::smoothstep(0.55f, 0.75f, cloud) * (1.0f - t * 0.6f) * (t > 0.03f ? 1.0f : 0.0f);
  c = glm::mix(c, glm::vec3(0.97f, 0.98f, 1.0f), cover * 0.85f);
  return glm::vec4(c, 1.0f);
}

glm::vec4 wood(float u, float v, int x, int y) {
  const float ring = 0.5f + 0.5f * std::sin(u * 40.0f + 3.0f * noise(x / 8, y / 16, 10));
  (void)v;
  return glm::vec4(glm::mix(glm::vec3(0.35f, 0.22f, 0.12f), glm::vec3(0.5f, 0.33f, 0.18f), ring),
                   1.0f);
}

// Varies only in brightness, from 0.75 to 1, and carries no hue of its own.
glm::vec4 foliage(float, float, int x, int y) {
  const float n = noise(x / 3, y / 3, 11);
  return glm::vec4(glm::mix(glm::vec3(0.75f), glm::vec3(1.0f), n), 1.0f);
}

glm::vec4 roof(float, float v, int x, int y) {
  const float row = std::fmod(v * 8.0f, 1.0f);
  const float shade = (row < 0.12f ? 0.75f : 1.0f) * (0.92f + 0.08f * noise(x, y, 12));
  return glm::vec4(glm::vec3(shade), 1.0f);
}

glm::vec4 glass(float u, float v, int, int) {
  const float streak = smooth_band(std::fmod(u + v, 1.0f), 0.2f, 0.3f, 0.03f);
  return glm::vec4(glm::mix(glm::vec3(0.55f, 0.7f, 0.8f), glm::vec3(0.9f, 0.95f, 1.0f), streak),
                   1.0f);
}

// An arrow pointing along +v, on transparent ground.
glm::vec4 arrow(float u, float v, int, int) {
  const float du = std::abs(u - 0.5f);
  // The half-width shrinks from 0.36 at v = 0.55 to nothing at 0.95. The shaft runs on to 0.56, so
  // no gap opens between the two.
  const bool head = v > 0.55f && v < 0.95f && du < (0.95f - v) * 0.9f;
  const bool shaft = v > 0.08f && v <= 0.56f && du < 0.14f;
  return (head || shaft) ? glm::vec4(1.0f) : glm::vec4(1.0f, 1.0f, 1.0f, 0.0f);
}

// A shop's ground floor, one bay per repeat: a wide window over a stall
// riser, a fascia above; the glass lights up at night (alpha below 1).
glm::vec4 shopfront(float u, float v, int x, int y) {
  const float wall = 0.9f + 0.1f * noise(x, y, 16);
  if (v > 0.8f) return glm::vec4(glm::vec3(0.55f, 0.5f, 0.45f) * wall, 1.0f);  // fascia
  const bool glass = u > 0.08f && u < 0.92f && v > 0.18f && v < 0.74f;
  if (glass) {
    const float shelf = std::fmod(v * 5.0f, 1.0f) < 0.12f ? 0.7f : 1.0f;
    return glm::vec4(glm::vec3(0.28f, 0.36f, 0.42f) * shelf, 0.4f);
  }
  const bool frame = u > 0.05f && u < 0.95f && v > 0.15f && v < 0.77f;
  return glm::vec4(glm::vec3(frame ? 0.25f : 0.8f) * wall, 1.0f);
}

// A soft round shadow: opaque in the middle, fading to nothing at the rim.
glm::vec4 blob(float u, float v, int, int) {
  const float d = glm::length(glm::vec2(u - 0.5f, v - 0.5f)) * 2.0f;
  const float a = 1.0f - glm::smoothstep(0.35f, 1.0f, d);
  return glm::vec4(1.0f, 1.0f, 1.0f, a * a);
}

// A destination display: one line of dot-matrix letters on black, in the
// lower half of the texture. Letters are five dots by seven, each a few of
// the strokes a letter is made of, one dot apart, five to a word. A sign
// shows the lower half scaled so its dots come out round and the line
// repeats along the sign, upright and left to right on every face.
glm::vec4 sign(float, float, int x, int y) {
  constexpr int kPitch = 4;  // pixels per dot: 32 by 32 dots
  const bool dot = x % kPitch != kPitch - 1 && y % kPitch != kPitch - 1;
  const int cx = x / kPitch, row = y / kPitch - 4;  // the letters on dot rows 4..10
  const int letter = cx / 6, col = cx % 6;
  const glm::vec4 dark(glm::vec3(0.06f), 1.0f);
  if (!dot || row < 0 || row > 6 || col > 4 || letter > 4) return dark;
  // Strokes: bottom, middle and top bars, left, centre and right stems, and
  // a diagonal rising to the right, which shows a sign drawn mirrored.
  const std::uint32_t h = hash(letter, 0, 14);
  const bool strokes[] = {row == 0, row == 3, row == 6,          col == 0,
                          col == 2, col == 4, col == row * 4 / 6};
  bool lit = false;
  int count = 0;
  for (int i = 0; i < 7; ++i)
    if (h >> i & 1u) {
      ++count;
      lit = lit || strokes[i];
    }
  // A letter needs two strokes at least: a left stem and a top bar then.
  if (count < 2) lit = strokes[3] || strokes[2];
  return lit ? glm::vec4(1.0f) : dark;
}

struct Entry {
  TextureInfo info;
  Shader shader;
};

const std::vector<Entry>& entries() {
  static const std::vector<Entry> table = {
      {{"", TextureMapping::Stretch, 1.0f}, white},
      {{"road", TextureMapping::Road, 6.0f}, road},
      {{"sidewalk", TextureMapping::Metric, 2.0f}, sidewalk},
      {{"grass", TextureMapping::Metric, 6.0f}, grass},
      {{"water", TextureMapping::Metric, 12.0f}, water},
      {{"building", TextureMapping::Metric, 3.2f, "roof"}, building},
      {{"parking", TextureMapping::Stretch, 1.0f}, parking},
      {{"crossing", TextureMapping::Stretch, 1.0f}, crossing},
      {{"sky", TextureMapping::Stretch, 1.0f}, sky},
      {{"wood", TextureMapping::Metric, 1.0f}, wood},
      {{"foliage", TextureMapping::Metric, 1.5f}, foliage},
      {{"roof", TextureMapping::Metric, 4.0f}, roof},
      {{"glass", TextureMapping::Stretch, 1.0f}, glass},
      {{"arrow", TextureMapping::Stretch, 1.0f, {}, true}, arrow},
      {{"blob", TextureMapping::Stretch, 1.0f, {}, true}, blob},
      {{"sign", TextureMapping::Stretch, 1.0f}, sign},
      {{"shopfront", TextureMapping::Metric, 4.0f, "roof"}, shopfront},
  };
  return table;
}

}  // namespace

const std::vector<TextureInfo>& texture_table() {
  static const std::vector<TextureInfo> infos = [] {
    std::vector<TextureInfo> out;
    for (const Entry& e : entries()) out.push_back(e.info);
    return out;
  }();
  return infos;
}

// Returns -1 for an unknown name. The alias loop goes on after a match, so an alias whose target
// is itself a later alias would be followed again.
int texture_layer(std::string_view name) {
  for (const Alias& a : kAliases)
    if (a.alias == name) name = a.name;
  const auto& table = entries();
  for (std::size_t i = 0; i < table.size(); ++i)
    if (table[i].info.name == name) return static_cast<int>(i);
  return -1;
}

std::vector<std::uint8_t> texture_pixels(int layer) {
  const auto& table = entries();
  // A layer out of range, including the -1 of a failed lookup, yields plain white instead of
  // indexing outside the table.
  const Shader shader =
      layer >= 0 && layer < static_cast<int>(table.size()) ? table[layer].shader : white;
  std::vector<std::uint8_t> px(kTextureSize * kTextureSize * 4);
  for (int y = 0; y < kTextureSize; ++y)
    for (int x = 0; x < kTextureSize; ++x) {
      // Samples at texel centres, so u and v stay strictly between 0 and 1.
      const float u = (static_cast<float>(x) + 0.5f) / kTextureSize;
      const float v = (static_cast<float>(y) + 0.5f) / kTextureSize;
      // Clamping comes before the conversion to bytes, where a value above 1 would wrap round to a
      // dark one.
      const glm::vec4 c = glm::clamp(shader(u, v, x, y), 0.0f, 1.0f);
      std::uint8_t* p = &px[(y * kTextureSize + x) * 4];
      for (int k = 0; k < 4; ++k) p[k] = static_cast<std::uint8_t>(std::lround(c[k] * 255.0f));
    }
  return px;
}

std::vector<std::uint8_t> next_mip_level(const std::vector<std::uint8_t>& rgba, int size) {
  const int half = size / 2;
  std::vector<std::uint8_t> out(static_cast<std::size_t>(half) * static_cast<std::size_t>(half) *
                                4);
  auto at = [&](int x, int y, int c) {
    return static_cast<int>(rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(size) +
                                  static_cast<std::size_t>(x)) *
                                     4 +
                                 static_cast<std::size_t>(c)]);
  };
  for (int y = 0; y < half; ++y)
    for (int x = 0; x < half; ++x)
      for (int c = 0; c < 4; ++c) {
        const int sum = at(2 * x, 2 * y, c) + at(2 * x + 1, 2 * y, c) + at(2 * x, 2 * y + 1, c) +
                        at(2 * x + 1, 2 * y + 1, c);
        out[(static_cast<std::size_t>(y) * static_cast<std::size_t>(half) +
             static_cast<std::size_t>(x)) *
                4 +
            static_cast<std::size_t>(c)] = static_cast<std::uint8_t>((sum + 2) / 4);
      }
  return out;
}

}  // namespace frontend
