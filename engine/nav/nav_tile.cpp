/*
 * Wraps a Detour tile in a small checksummed header for the disk cache, and decides whether bytes
 * read back may be handed to Detour. The checking path mirrors the writing path: header fields
 * first, then the checksum, then the tile's own counts, indices and geometry. Each check returns
 * the reason for the first failure, and an empty string means the data passed. The order matters,
 * because later checks read at offsets that earlier ones have shown to lie inside the buffer.
 * Nothing here keeps state between calls.
 */
#include "engine/nav/nav_tile.hpp"

#include <DetourNavMesh.h>

#include <array>
#include <cmath>
#include <cstring>

namespace engine::nav_tile {

namespace {

// Copied out rather than cast: a file's bytes promise no alignment.
template <class T>
T load(const unsigned char* base, std::size_t offset) {
  T v;
  std::memcpy(&v, base + offset, sizeof(T));
  return v;
}

// Rounds up to a multiple of four, the padding Detour gives each section: 5 becomes 8, and 8 stays
// 8.
std::size_t align4(std::size_t n) {
  return (n + 3) & ~std::size_t(3);
}

bool finite3(const float* v) {
  return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

// A count beyond this is damage whatever the tile (and keeps the size sum
// below far from overflowing).
constexpr int kMaxCount = 1 << 20;
constexpr float kWorld = 1.0e6f;  // metres from the origin
constexpr float kSlack = 1.0f;    // metres a vertex may stand outside its tile's box

}  // namespace

// FNV-1a: the xor comes before the multiply, and the product wraps modulo 2^64. Changing either
// constant or the order makes every file already written fail its check.
std::uint64_t checksum(const unsigned char* data, std::size_t size) {
  std::uint64_t h = 1469598103934665603ull;
  for (std::size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 1099511628211ull;
  return h;
}

// Four 32-bit words take 16 bytes, so the sum lands at offset 16, where check_file reads it, and
// the tile starts at 24. Words are copied in the machine's own byte order.
std::vector<unsigned char> encode(const unsigned char* tile, std::size_t size) {
  std::vector<unsigned char> out(kHeaderBytes + size);
  const std::uint32_t head[4] = {kMagic, kVersion, std::uint32_t(size), 0};
  const std::uint64_t sum = checksum(tile, size);
  std::memcpy(out.data(), head, sizeof(head));
  std::memcpy(out.data() + sizeof(head), &sum, sizeof(sum));
  if (size) std::memcpy(out.data() + kHeaderBytes, tile, size);
  return out;
}

std::string check_tile_data(const unsigned char* tile, std::size_t size, const Expect& where) {
  if (size < sizeof(dtMeshHeader)) return "shorter than a tile header";
  const auto h = load<dtMeshHeader>(tile, 0);
  if (h.magic != DT_NAVMESH_MAGIC || h.version != DT_NAVMESH_VERSION)
    return "not Detour tile data of this version";
  if (h.x != where.tx || h.y != where.tz || h.layer != 0) return "a tile of another place";
  // A negative count would turn into a huge size once cast to size_t below, so the sign is settled
  // before any arithmetic.
  for (int n : {h.polyCount, h.vertCount, h.maxLinkCount, h.detailMeshCount, h.detailVertCount,
                h.detailTriCount, h.bvNodeCount, h.offMeshConCount})
    if (n < 0 || n > kMaxCount) return "a count out of range";
  if (h.polyCount == 0 || h.polyCount > where.max_polys) return "a polygon count out of range";
  // Detour threads its link free list through maxLinkCount - 1.
  if (h.maxLinkCount < 1) return "no room for links";

  // Every section at the offset Detour will compute, and nothing after.
  std::size_t at = align4(sizeof(dtMeshHeader));
  const std::size_t verts = at;
  at += align4(sizeof(float) * 3 * std::size_t(h.vertCount));
  const std::size_t polys = at;
  at += align4(sizeof(dtPoly) * std::size_t(h.polyCount));
  at += align4(sizeof(dtLink) * std::size_t(h.maxLinkCount));
  const std::size_t details = at;
  at += align4(sizeof(dtPolyDetail) * std::size_t(h.detailMeshCount));
  const std::size_t dverts = at;
  at += align4(sizeof(float) * 3 * std::size_t(h.detailVertCount));
  const std::size_t dtris = at;
  at += align4(4 * std::size_t(h.detailTriCount));
  const std::size_t nodes = at;
  at += align4(sizeof(dtBVNode) * std::size_t(h.bvNodeCount));
  // This equality keeps the section reads below in bounds: each section starts and ends within
  // size. Nothing may be loaded from a section before it.
  if (at != size) return "counts that do not add up to the tile's size";
  if (h.offMeshConCount != 0 || h.offMeshBase != h.polyCount)
    return "off-mesh connections, which this game never builds";
  // The polygon loop reads detail mesh i for polygon i, so the two counts must agree.
  if (h.detailMeshCount != h.polyCount) return "a detail mesh count unlike the polygon count";

  // Detour turns positions into tile numbers with a plain cast: keep them
  // to a world of sane size, and every vertex inside its tile's box.
  auto in_world = [](const float* v) {
    return finite3(v) && std::fabs(v[0]) <= kWorld && std::fabs(v[1]) <= kWorld &&
           std::fabs(v[2]) <= kWorld;
  };
  if (!in_world(h.bmin) || !in_world(h.bmax)) return "bounds out of the world";
  for (int k = 0; k < 3; ++k)
    if (h.bmin[k] > h.bmax[k]) return "bounds inside out";
  // Written as a negated "inside" test so that a NaN coordinate fails too, since every comparison
  // with NaN is false. With bmin at 32, a coordinate of 31.5 passes and 30.9 does not.
  auto in_box = [&h](const std::array<float, 3>& v) {
    for (int k = 0; k < 3; ++k)
      if (!(v[std::size_t(k)] >= h.bmin[k] - kSlack && v[std::size_t(k)] <= h.bmax[k] + kSlack))
        return false;
    return true;
  };
  for (int i = 0; i < h.vertCount; ++i)
    if (!in_box(load<std::array<float, 3>>(tile, verts + 12 * std::size_t(i))))
      return "a vertex outside the tile";
  for (int i = 0; i < h.detailVertCount; ++i)
    if (!in_box(load<std::array<float, 3>>(tile, dverts + 12 * std::size_t(i))))
      return "a detail vertex outside the tile";
  for (int i = 0; i < h.polyCount; ++i) {
    const auto p = load<dtPoly>(tile, polys + sizeof(dtPoly) * std::size_t(i));
    if (p.getType() != DT_POLYTYPE_GROUND) return "an off-mesh polygon";
    if (p.vertCount < 3 || p.vertCount > DT_VERTS_PER_POLYGON)
      return "a polygon with a bad corner count";
    for (int j = 0; j < p.vertCount; ++j) {
      if (p.verts[j] >= h.vertCount) return "a polygon corner beyond the vertices";
      // Zero means no neighbour; otherwise the value is a polygon index plus one, so with 10
      // polygons 10 is the last valid value. With the DT_EXT_LINK bit set, the low bits name a
      // tile side from 0 to 7 instead.
      const unsigned short n = p.neis[j];
      if (n & DT_EXT_LINK) {
        if ((n & ~DT_EXT_LINK) > 7) return "a portal to no side of the tile";
      } else if (n != 0 && n - 1 >= h.polyCount) {
        return "a neighbour beyond the polygons";
      }
    }
    const auto d = load<dtPolyDetail>(tile, details + sizeof(dtPolyDetail) * std::size_t(i));
    // Base and count are widened before adding, so on a 64-bit build a base near the 32-bit limit
    // cannot wrap round to a small sum.
    if (std::size_t(d.vertBase) + d.vertCount > std::size_t(h.detailVertCount) ||
        std::size_t(d.triBase) + d.triCount > std::size_t(h.detailTriCount))
      return "a detail mesh beyond its arrays";
    // Detour's nearest-point search walks the detail triangles' edges and
    // reads through a null pointer when there are none.
    if (d.triCount < p.vertCount - 2) return "a polygon with too few detail triangles";
    bool boundary = false;
    for (unsigned t = 0; t < d.triCount; ++t) {
      const unsigned char* tri = tile + dtris + 4 * (std::size_t(d.triBase) + t);
      for (int k = 0; k < 3; ++k) {
        // Indices below the polygon's corner count mean its own corners, and the rest its extra
        // detail vertices: a quad with 2 extras accepts 0 to 5.
        if (tri[k] >= p.vertCount + d.vertCount) return "a detail triangle beyond its vertices";
        boundary |= (dtGetDetailTriEdgeFlags(tri[3], k) & DT_DETAIL_EDGE_BOUNDARY) != 0;
      }
    }
    // The same search looks for the polygon's outline among those edges, and
    // reads through a null pointer when none is marked.
    if (!boundary) return "a polygon whose detail mesh has no outline";
  }
  if (h.bvNodeCount > 0) {
    if (!std::isfinite(h.bvQuantFactor) || h.bvQuantFactor <= 0.0f)
      return "a bad bounding volume scale";
    // Node bounds are stored as 16-bit steps from bmin, so the tile's extent times the scale must
    // fit in 65535.
    for (int k = 0; k < 3; ++k)
      if ((h.bmax[k] - h.bmin[k]) * h.bvQuantFactor > 65535.0f)
        return "a bounding volume scale beyond its range";
    for (int i = 0; i < h.bvNodeCount; ++i) {
      const auto node = load<dtBVNode>(tile, nodes + sizeof(dtBVNode) * std::size_t(i));
      // A leaf holds its polygon index; a negative value is how many nodes to skip when the box
      // misses. At node 4 of 10, -6 lands just past the last node and ends the walk, while -7 is
      // refused.
      if (node.i >= 0) {
        if (node.i >= h.polyCount) return "a bounding volume leaf beyond the polygons";
      } else if (node.i < -(h.bvNodeCount - i)) {
        return "a bounding volume skip past the tree";
      }
    }
  }
  return {};
}

// On success `tile` points into `file`, not at a copy, so the file's buffer must outlive its use.
// On failure neither output is written.
std::string check_file(const unsigned char* file, std::size_t size, const Expect& where,
                       const unsigned char** tile, std::size_t* tile_size) {
  if (size < kHeaderBytes) return "shorter than its header";
  const auto magic = load<std::uint32_t>(file, 0);
  const auto version = load<std::uint32_t>(file, 4);
  const auto length = load<std::uint32_t>(file, 8);
  const auto sum = load<std::uint64_t>(file, 16);
  if (magic != kMagic) return "not a tile file";
  if (version != kVersion) return "a tile file of another version";
  // The first test has already shown size is at least the header, so the subtraction cannot wrap.
  // A zero length is refused, so the result of encoding an empty tile does not pass.
  if (length == 0 || length > kMaxTileBytes || length != size - kHeaderBytes)
    return "a size unlike the file's";
  const unsigned char* data = file + kHeaderBytes;
  if (checksum(data, length) != sum) return "a checksum that does not match";
  if (std::string why = check_tile_data(data, length, where); !why.empty()) return why;
  if (tile) *tile = data;
  if (tile_size) *tile_size = length;
  return {};
}

}  // namespace engine::nav_tile
