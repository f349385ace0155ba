/*
 * Turns font files into textured quads in two stages. Loading bakes four faces, regular and bold
 * at two sizes, through one packing context into a coverage bitmap, then copies that into the
 * atlas as white texels with alpha. Layout wraps the text, measures each line and emits one quad
 * per visible glyph, using the metrics kept from the bake. Measuring and layout share the same
 * decoding, glyph lookup and scale, so widths agree with the quads. Text can be measured or laid
 * out only after a successful load.
 */
#include "frontend/font.hpp"

#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

namespace frontend {

// Makes the 4 by 4 texels in the last rows and columns opaque white, so sampling there leaves a
// tint colour unchanged.
void Atlas::put_white() {
  for (int y = kHeight - 4; y < kHeight; ++y)
    for (int x = kWidth - 4; x < kWidth; ++x) {
      std::uint8_t* p = &rgba[static_cast<std::size_t>((y * kWidth + x) * 4)];
      p[0] = p[1] = p[2] = p[3] = 255;
    }
}

// The lead byte's high bits give the number of continuation bytes, with -1 for a byte that cannot
// start a sequence.
std::vector<char32_t> decode_utf8(std::string_view s) {
  std::vector<char32_t> out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    int extra = c < 0x80           ? 0
                : (c >> 5) == 0x6  ? 1
                : (c >> 4) == 0xe  ? 2
                : (c >> 3) == 0x1e ? 3
                                   : -1;
    // A sequence cut off by the end of the text is rejected before its missing bytes are read: a
    // two-byte lead at the last index gives i + 1 == size. A plain ASCII byte always passes.
    if (extra < 0 || i + static_cast<std::size_t>(extra) >= s.size() + (extra == 0 ? 1 : 0)) {
      out.push_back(U'?');
      ++i;
      continue;
    }
    // The shift leaves just the lead byte's payload bits: 0x1f, 0x0f or 0x07. For C3 A9, 0xC3
    // gives 3, and (3 << 6) | 0x29 is 0xE9.
    char32_t cp = extra == 0 ? c : (c & (0x3f >> extra));
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      const auto cc = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
      if ((cc & 0xc0) != 0x80) ok = false;
      cp = (cp << 6) | (cc & 0x3f);
    }
    if (!ok) {
      out.push_back(U'?');
      // Skipping one byte, not the whole sequence, lets a valid character that follows a bad lead
      // still be decoded.
      ++i;
      continue;
    }
    out.push_back(cp);
    i += static_cast<std::size_t>(extra) + 1;
  }
  return out;
}

namespace {

// The list is not fully ascending, since 0x25b6 follows 0x2715, so it must be sorted before a
// binary search.
std::vector<int> codepoints() {
  std::vector<int> cps;
  for (int c = 32; c < 127; ++c) cps.push_back(c);
  for (int c = 160; c < 256; ++c) cps.push_back(c);
  for (int c : {0x2013, 0x2014, 0x2018, 0x2019, 0x201c, 0x201d, 0x2022, 0x2026, 0x20ac, 0x2190,
                0x2191, 0x2192, 0x2193, 0x2605, 0x2713, 0x2715, 0x25b6, 0x25c0})
    cps.push_back(c);
  return cps;
}

// An empty file counts as a failure too, so a true result means there is data to parse.
bool read_file(const std::string& path, std::vector<unsigned char>& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !out.empty();
}

constexpr float kSmall = 22.0f;
constexpr float kLarge = 44.0f;

}  // namespace

// One baked face. The entries of chars run parallel to cps, so an index found in one is valid in
// the other.
struct Font::Face {
  float bake_size = kLarge;
  float ascent = 0, descent = 0, gap = 0;  // per em
  std::vector<int> cps;
  std::vector<stbtt_packedchar> chars;
  // Needs cps sorted. A code point that was not baked falls back to the index of '?', which is in
  // the baked set.
  int index_of(char32_t cp) const {
    const auto it = std::lower_bound(cps.begin(), cps.end(), static_cast<int>(cp));
    if (it != cps.end() && *it == static_cast<int>(cp)) return static_cast<int>(it - cps.begin());
    const auto q = std::lower_bound(cps.begin(), cps.end(), static_cast<int>('?'));
    return static_cast<int>(q - cps.begin());
  }
};

Font::Font() {
  for (auto& f : faces_) f = new Face();
}
Font::~Font() {
  for (auto* f : faces_) delete f;
}

// Slots are ordered regular small, regular large, bold small, bold large. Bold at 36 gives 2 + 1 =
// 3, while exactly 30 still takes the small bake.
const Font::Face& Font::face(bool bold, float size) const {
  return *faces_[(bold ? 2 : 0) + (size > 30.0f ? 1 : 0)];
}

bool Font::load(const std::string& regular_path, const std::string& bold_path, Atlas& atlas,
                std::string* error) {
  std::vector<unsigned char> regular, bold;
  if (!read_file(regular_path, regular)) {
    if (error) *error = "cannot read font " + regular_path;
    return false;
  }
  // A missing or unreadable bold file is not an error; the regular data is baked in its place.
  if (bold_path.empty() || !read_file(bold_path, bold)) bold = regular;

  std::vector<unsigned char> alpha(static_cast<std::size_t>(Atlas::kFontWidth * Atlas::kFontHeight),
                                   0);
  stbtt_pack_context pack;
  if (!stbtt_PackBegin(&pack, alpha.data(), Atlas::kFontWidth, Atlas::kFontHeight, 0, 2, nullptr)) {
    if (error) *error = "font packing failed";
    return false;
  }
  std::vector<int> cps = codepoints();
  std::sort(cps.begin(), cps.end());
  bool ok = true;
  for (int i = 0; i < 4 && ok; ++i) {
    Face& f = *faces_[static_cast<std::size_t>(i)];
    const std::vector<unsigned char>& data = i < 2 ? regular : bold;
    stbtt_fontinfo info;
    if (!stbtt_InitFont(&info, data.data(), stbtt_GetFontOffsetForIndex(data.data(), 0))) {
      ok = false;
      break;
    }
    int asc = 0, desc = 0, gap = 0;
    stbtt_GetFontVMetrics(&info, &asc, &desc, &gap);
    // The scale for an em of one pixel turns font units into fractions of an em, so the metrics
    // need only a multiplication by the text size later.
    const float em = stbtt_ScaleForMappingEmToPixels(&info, 1.0f);
    f.ascent = static_cast<float>(asc) * em;
    f.descent = static_cast<float>(desc) * em;
    f.gap = static_cast<float>(gap) * em;
    f.bake_size = (i % 2 == 0) ? kSmall : kLarge;
    f.cps = cps;
    f.chars.assign(cps.size(), stbtt_packedchar{});
    // The range points into this face's own vectors, so neither may be resized until packing is
    // done.
    stbtt_pack_range range{};
    // STBTT_POINT_SIZE asks for an em size instead of an ascent-to-descent height, matching the
    // per-em metrics above.
    range.font_size = STBTT_POINT_SIZE(f.bake_size);
    range.array_of_unicode_codepoints = f.cps.data();
    range.num_chars = static_cast<int>(f.cps.size());
    range.chardata_for_range = f.chars.data();
    // Small faces get double horizontal resolution; the packed offsets and advances remain in
    // unscaled pixels.
    stbtt_PackSetOversampling(&pack, i % 2 == 0 ? 2 : 1, 1);
    if (!stbtt_PackFontRanges(&pack, data.data(), 0, &range, 1)) ok = false;
  }
  // Reached after a failed bake as well, so the context's memory is released either way.
  stbtt_PackEnd(&pack);
  if (!ok) {
    if (error) *error = "font " + regular_path + " could not be baked";
    return false;
  }
  // The atlas is written only once all four bakes succeed. The bitmap lands at the atlas origin,
  // so packed glyph coordinates are also atlas texel coordinates.
  for (int y = 0; y < Atlas::kFontHeight; ++y)
    for (int x = 0; x < Atlas::kFontWidth; ++x) {
      std::uint8_t* p = &atlas.rgba[static_cast<std::size_t>((y * Atlas::kWidth + x) * 4)];
      p[0] = p[1] = p[2] = 255;
      p[3] = alpha[static_cast<std::size_t>(y * Atlas::kFontWidth + x)];
    }
  loaded_ = true;
  return true;
}

// Descent is negative below the baseline, hence the subtraction: 0.9, -0.2 and a gap of 0.1 at
// size 20 give 24. The regular face sets the spacing for bold text too.
float Font::line_height(float size) const {
  const Face& f = face(false, size);
  return (f.ascent - f.descent + f.gap) * size;
}

// Sums the advances without kerning, scaled from the bake size: text at 11 from the 22 bake uses
// half of each advance.
float Font::line_width(std::string_view text, float size, bool bold) const {
  if (!loaded_) return 0.0f;
  const Face& f = face(bold, size);
  const float k = size / f.bake_size;
  float w = 0.0f;
  for (char32_t c : decode_utf8(text))
    w += f.chars[static_cast<std::size_t>(f.index_of(c))].xadvance * k;
  return w;
}

std::vector<std::string> Font::wrap(std::string_view text, float size, bool bold,
                                    float max_width) const {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // The inclusive bound keeps an empty last line: "a\n" yields "a" and "", and empty text yields
  // one empty line.
  while (start <= text.size()) {
    const std::size_t nl = text.find('\n', start);
    const std::string_view para =
        text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    std::string line;
    std::size_t i = 0;
    while (i <= para.size()) {
      const std::size_t sp = para.find(' ', i);
      const std::string_view word =
          para.substr(i, sp == std::string_view::npos ? std::string_view::npos : sp - i);
      const std::string candidate =
          line.empty() ? std::string(word) : line + " " + std::string(word);
      // The whole candidate is measured, joining space included. An empty line accepts its word at
      // any width, so an overlong word cannot stall the loop.
      if (max_width > 0.0f && !line.empty() && line_width(candidate, size, bold) > max_width) {
        lines.push_back(line);
        line = std::string(word);
      } else {
        line = candidate;
      }
      if (sp == std::string_view::npos) break;
      i = sp + 1;
    }
    lines.push_back(line);
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return lines;
}

// Appends to out without clearing it. Text taller than the rectangle spills over it, as nothing is
// clipped.
void Font::layout(std::string_view text, float size, bool bold, glm::vec2 rmin, glm::vec2 rmax,
                  TextAlign align, std::vector<GlyphQuad>& out) const {
  if (!loaded_ || text.empty() || size <= 0.0f) return;
  const Face& f = face(bold, size);
  const float k = size / f.bake_size;
  const float width = rmax.x - rmin.x;
  const std::vector<std::string> lines = wrap(text, size, bold, width);
  const float lh = line_height(size);
  // With a rectangle from 0 to 100, two lines of 24 and a scaled ascent of 18, the block's top is
  // 74 and the baselines are 56 and 32.
  const float block = lh * static_cast<float>(lines.size());
  // Baseline of the first line, y up: the block is centred in the rect.
  float baseline = (rmin.y + rmax.y) * 0.5f + block * 0.5f - f.ascent * size;
  for (const std::string& line : lines) {
    const float w = line_width(line, size, bold);
    float x = align == TextAlign::Left    ? rmin.x
              : align == TextAlign::Right ? rmax.x - w
                                          : (rmin.x + rmax.x - w) * 0.5f;
    for (char32_t c : decode_utf8(line)) {
      const stbtt_packedchar& g = f.chars[static_cast<std::size_t>(f.index_of(c))];
      if (g.x1 > g.x0 && c != U' ') {
        GlyphQuad q;
        // stb_truetype offsets grow downwards from the baseline, so the lower edge comes from
        // yoff2 and pairs with texture row y1.
        q.min = {x + g.xoff * k, baseline - g.yoff2 * k};
        q.max = {x + g.xoff2 * k, baseline - g.yoff * k};
        q.uv_min = {static_cast<float>(g.x0) / Atlas::kWidth,
                    static_cast<float>(g.y1) / Atlas::kHeight};
        q.uv_max = {static_cast<float>(g.x1) / Atlas::kWidth,
                    static_cast<float>(g.y0) / Atlas::kHeight};
        out.push_back(q);
      }
      x += g.xadvance * k;
    }
    baseline -= lh;
  }
}

}  // namespace frontend
