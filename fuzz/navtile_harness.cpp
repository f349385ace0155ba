#include "fuzz/navtile_harness.hpp"

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "engine/nav/nav_tile.hpp"

namespace fuzz {

namespace {

namespace nt = engine::nav_tile;

constexpr int kMaxPolys = 1 << 16;

struct MeshDeleter {
  void operator()(dtNavMesh* m) const { dtFreeNavMesh(m); }
  void operator()(dtNavMeshQuery* q) const { dtFreeNavMeshQuery(q); }
};

// Where the tile says it is, so that the fuzzer need not guess it.
nt::Expect expect_of(const unsigned char* tile, std::size_t size) {
  nt::Expect e;
  e.max_polys = kMaxPolys;
  if (size >= sizeof(dtMeshHeader)) {
    dtMeshHeader h;
    std::memcpy(&h, tile, sizeof(h));
    e.tx = h.x;
    e.tz = h.y;
  }
  return e;
}

// Hands an accepted tile to Detour, a copy beside it, and asks what the game
// asks for a walker's path (nearest point, path, corners, closest point).
// Returns what went wrong, or empty.
std::string use_tile(const unsigned char* tile, std::size_t size, const nt::Expect& where) {
  dtMeshHeader h;
  std::memcpy(&h, tile, sizeof(h));
  std::unique_ptr<dtNavMesh, MeshDeleter> mesh(dtAllocNavMesh());
  dtNavMeshParams p{};
  p.tileWidth = 32.0f;
  p.tileHeight = 32.0f;
  p.maxTiles = 64;
  p.maxPolys = kMaxPolys;
  if (!mesh || dtStatusFailed(mesh->init(&p))) return {};
  for (int dx : {0, 1}) {
    auto* data = static_cast<unsigned char*>(dtAlloc(int(size), DT_ALLOC_PERM));
    if (!data) return {};
    std::memcpy(data, tile, size);
    // One place over to the east, or to the west at the edge of int's range.
    const int x = h.x < std::numeric_limits<int>::max() ? h.x + dx : h.x - dx;
    std::memcpy(data + offsetof(dtMeshHeader, x), &x, sizeof(x));
    // The neighbour is a sound tile of its own place.
    nt::Expect there = where;
    there.tx = x;
    if (const std::string why = nt::check_tile_data(data, size, there); !why.empty()) {
      dtFree(data);
      return "the same tile one place over was refused: " + why;
    }
    if (dtStatusFailed(mesh->addTile(data, int(size), DT_TILE_FREE_DATA, 0, nullptr))) {
      dtFree(data);
      return "Detour refused a tile the reader accepted";
    }
  }
  std::unique_ptr<dtNavMeshQuery, MeshDeleter> query(dtAllocNavMeshQuery());
  if (!query || dtStatusFailed(query->init(mesh.get(), 512))) return {};
  dtQueryFilter filter;
  const float ext[3] = {8.0f, 8.0f, 8.0f};
  const float a[3] = {h.bmin[0], (h.bmin[1] + h.bmax[1]) * 0.5f, h.bmin[2]};
  const float b[3] = {h.bmax[0] + (h.bmax[0] - h.bmin[0]), (h.bmin[1] + h.bmax[1]) * 0.5f,
                      h.bmax[2]};
  const float mid[3] = {(h.bmin[0] + h.bmax[0]) * 0.5f, (h.bmin[1] + h.bmax[1]) * 0.5f,
                        (h.bmin[2] + h.bmax[2]) * 0.5f};
  dtPolyRef ra = 0, rb = 0, rm = 0;
  float pa[3], pb[3], pm[3];
  query->findNearestPoly(a, ext, &filter, &ra, pa);
  query->findNearestPoly(b, ext, &filter, &rb, pb);
  query->findNearestPoly(mid, ext, &filter, &rm, pm);
  dtPolyRef polys[64];
  int n = 0;
  query->queryPolygons(mid, ext, &filter, polys, &n, 64);
  if (ra && rb) {
    query->findPath(ra, rb, pa, pb, &filter, polys, &n, 64);
    if (n > 0) {
      float corners[32 * 3];
      unsigned char flags[32];
      dtPolyRef refs[32];
      int nc = 0;
      query->findStraightPath(pa, pb, polys, n, corners, flags, refs, &nc, 32);
    }
    float out[3];
    bool over = false;
    query->closestPointOnPoly(rb, mid, out, &over);
  }
  return {};
}

}  // namespace

NavTileVerdict check_navtile_input(std::string_view data) {
  NavTileVerdict v;
  // A copy: the reader and Detour get memory of their own, as from a file.
  const std::vector<unsigned char> bytes(data.begin(), data.end());

  // The input as a cache file, straight from disk.
  {
    const unsigned char* tile = nullptr;
    std::size_t size = 0;
    const std::size_t skip = std::min(bytes.size(), nt::kHeaderBytes);
    const nt::Expect where = expect_of(bytes.data() + skip, bytes.size() - skip);
    if (nt::check_file(bytes.data(), bytes.size(), where, &tile, &size).empty()) {
      v.file_accepted = true;
      if (std::string why = use_tile(tile, size, where); !why.empty()) v.broken += why + "\n";
    }
  }
  // The input as the tile inside a sound file.
  {
    const std::vector<unsigned char> file = nt::encode(bytes.data(), bytes.size());
    const nt::Expect where = expect_of(bytes.data(), bytes.size());
    const unsigned char* tile = nullptr;
    std::size_t size = 0;
    const std::string file_why = nt::check_file(file.data(), file.size(), where, &tile, &size);
    const std::string tile_why = nt::check_tile_data(bytes.data(), bytes.size(), where);
    if (file_why.empty() != tile_why.empty() && !bytes.empty() && bytes.size() <= nt::kMaxTileBytes)
      v.broken += "the file and the tile inside it were judged differently\n";
    if (file_why.empty()) {
      v.tile_accepted = true;
      if (std::string why = use_tile(tile, size, where); !why.empty()) v.broken += why + "\n";
    }
  }
  return v;
}

}  // namespace fuzz
