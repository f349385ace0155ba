// Draws the game's icon, a yellow city bus on its road under a blue sky, as
// PNGs in the hicolor theme's layout: <dir>/<N>x<N>/apps/<name>.png. Shapes
// are signed distances sampled 4x4 per pixel, so every size is drawn from
// the shapes themselves rather than scaled from a larger picture.
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct Rgba {
  float r, g, b, a;
};

Rgba hex(unsigned v, float a = 1.0f) {
  return {static_cast<float>((v >> 16) & 255) / 255.0f, static_cast<float>((v >> 8) & 255) / 255.0f,
          static_cast<float>(v & 255) / 255.0f, a};
}

// Distance to a box with rounded corners (negative inside); x0..y1 in the
// unit square, y down.
float rounded_box(float x, float y, float x0, float y0, float x1, float y1, float radius) {
  const float cx = (x0 + x1) * 0.5f, cy = (y0 + y1) * 0.5f;
  const float hx = (x1 - x0) * 0.5f - radius, hy = (y1 - y0) * 0.5f - radius;
  const float qx = std::fabs(x - cx) - hx, qy = std::fabs(y - cy) - hy;
  const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
  return outside + std::min(std::max(qx, qy), 0.0f) - radius;
}

float circle(float x, float y, float cx, float cy, float radius) {
  return std::hypot(x - cx, y - cy) - radius;
}

// The colour of one point of the icon.
Rgba sample(float x, float y, bool small) {
  Rgba c{0, 0, 0, 0};
  const float tile = rounded_box(x, y, 0.03f, 0.03f, 0.97f, 0.97f, 0.18f);
  if (tile > 0.0f) return c;
  // Sky, lighter towards the top.
  const Rgba top = hex(0x4db5ff), bottom = hex(0x1e6fc4);
  c = {top.r + (bottom.r - top.r) * y, top.g + (bottom.g - top.g) * y,
       top.b + (bottom.b - top.b) * y, 1.0f};
  // The road, with its kerb and a lane mark.
  if (y > 0.76f) c = hex(0x3b4148);
  if (y > 0.745f && y <= 0.775f) c = hex(0xd7dade);
  if (!small && y > 0.86f && y < 0.885f && std::fmod(x + 0.02f, 0.22f) < 0.12f) c = hex(0xf2f2f2);
  // A stop sign on its pole behind the bus.
  if (!small) {
    if (rounded_box(x, y, 0.845f, 0.16f, 0.865f, 0.76f, 0.005f) < 0) c = hex(0x9aa3ad);
    if (circle(x, y, 0.855f, 0.17f, 0.075f) < 0) c = hex(0xffffff);
    if (circle(x, y, 0.855f, 0.17f, 0.055f) < 0) c = hex(0x2e9e4f);
  }
  // The bus: body, roof line, windows, door, a stripe, wheels.
  const float body = rounded_box(x, y, 0.09f, 0.33f, 0.91f, 0.73f, small ? 0.05f : 0.07f);
  if (body < 0) c = hex(0xffc21a);
  if (body < 0 && y < 0.36f) c = hex(0xffd659);
  if (!small && body < 0 && y > 0.60f && y < 0.635f) c = hex(0xe2572b);
  const Rgba glass = hex(0x1d3b57);
  const float wy0 = 0.39f, wy1 = small ? 0.56f : 0.54f;
  if (rounded_box(x, y, 0.76f, wy0, 0.87f, wy1, 0.02f) < 0) c = glass;  // windscreen
  if (small) {
    if (rounded_box(x, y, 0.15f, wy0, 0.57f, wy1, 0.02f) < 0) c = glass;
  } else {
    for (float x0 : {0.15f, 0.29f, 0.43f})
      if (rounded_box(x, y, x0, wy0, x0 + 0.115f, wy1, 0.018f) < 0) c = glass;
  }
  if (rounded_box(x, y, 0.61f, wy0, 0.72f, 0.71f, 0.015f) < 0) c = glass;  // door
  if (!small && std::fabs(x - 0.665f) < 0.006f && y > wy0 && y < 0.71f) c = hex(0x10263a);
  if (!small && rounded_box(x, y, 0.885f, 0.63f, 0.91f, 0.68f, 0.008f) < 0) c = hex(0xfff4c2);
  for (float wx : {0.27f, 0.74f}) {
    if (circle(x, y, wx, 0.735f, small ? 0.085f : 0.08f) < 0) c = hex(0x202326);
    if (circle(x, y, wx, 0.735f, 0.032f) < 0) c = hex(0xb8bec4);
  }
  return c;
}

bool write_icon(const std::filesystem::path& dir, const std::string& name, int size) {
  constexpr int kSub = 4;
  const bool small = size < 32;
  std::vector<unsigned char> px(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) *
                                4);
  for (int py = 0; py < size; ++py)
    for (int pxl = 0; pxl < size; ++pxl) {
      float r = 0, g = 0, b = 0, a = 0;
      for (int sy = 0; sy < kSub; ++sy)
        for (int sx = 0; sx < kSub; ++sx) {
          const float x = (static_cast<float>(pxl) + (static_cast<float>(sx) + 0.5f) / kSub) /
                          static_cast<float>(size);
          const float y = (static_cast<float>(py) + (static_cast<float>(sy) + 0.5f) / kSub) /
                          static_cast<float>(size);
          const Rgba s = sample(x, y, small);
          r += s.r * s.a;
          g += s.g * s.a;
          b += s.b * s.a;
          a += s.a;
        }
      unsigned char* out = &px[(static_cast<std::size_t>(py) * static_cast<std::size_t>(size) +
                                static_cast<std::size_t>(pxl)) *
                               4];
      auto byte = [](float v) {
        return static_cast<unsigned char>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
      };
      out[0] = byte(a > 0 ? r / a : 0);
      out[1] = byte(a > 0 ? g / a : 0);
      out[2] = byte(a > 0 ? b / a : 0);
      out[3] = byte(a / (kSub * kSub));
    }
  const std::string sz = std::to_string(size);
  const std::filesystem::path folder = dir / (sz + "x" + sz) / "apps";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  const std::string file = (folder / (name + ".png")).string();
  if (stbi_write_png(file.c_str(), size, size, 4, px.data(), size * 4) == 0) {
    std::fprintf(stderr, "draw_icon: cannot write %s\n", file.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: draw_icon DIR NAME SIZE...\n");
    return 2;
  }
  for (int i = 3; i < argc; ++i) {
    const int size = std::atoi(argv[i]);
    if (size < 8 || size > 1024 || !write_icon(argv[1], argv[2], size)) return 1;
  }
  return 0;
}
