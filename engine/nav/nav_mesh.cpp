/*
 * Turns boxes and triangles into walkable tiles with Recast and answers nearest-point and path
 * queries on them with Detour. Geometry is collected as items; the first bake fixes the settings
 * and the tile grid, and queries then bake the tiles they touch when they need them. ensure_tile
 * makes each tile: it hashes the inputs, tries the cache file, otherwise builds and saves the
 * tile, and hands the data to the mesh. Adding geometry later drops the tiles it overlaps, so the
 * next query rebuilds them. Registered agents are stepped from fixed_step.
 */
#include "engine/nav/nav_mesh.hpp"

#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include <unistd.h>

#include "engine/core/runtime.hpp"
#include "engine/nav/nav_mesh_agent.hpp"
#include "engine/nav/nav_tile.hpp"

namespace engine {

namespace {

// build_tile puts this flag on walkable polygons and the query filter lets through only polygons
// that carry it, so both sides must use the same value.
constexpr unsigned short kWalkFlag = 1;

struct Item {
  std::vector<float> verts;  // x, y, z
  std::vector<int> tris;
  bool obstacle = false;
  // World bounds, which decide the tiles the item belongs to. They must cover all its triangles,
  // or a tile would be baked without part of it.
  glm::vec3 bmin{0.0f}, bmax{0.0f};
  std::vector<float> footprint;  // obstacle outline (x, y, z) for area marking
  // Height range cleared inside the footprint. Like the footprint, it is filled for obstacles
  // only.
  float hmin = 0.0f, hmax = 0.0f;
};

// FNV-1a over raw bytes: tiles are named by what went into them.
struct Hash {
  std::uint64_t h = 1469598103934665603ull;
  void bytes(const void* p, std::size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (std::size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  }
  template <class T>
  void value(const T& v) {
    // The object's own bytes are hashed, so T has to be a plain value. One holding a pointer would
    // give a name tied to an address.
    bytes(&v, sizeof(v));
  }
};

// Bits 0, 1 and 2 of i choose the sign along x, y and z before rotation: i = 5 is the corner (+,
// -, +). The face table in box_item relies on this numbering.
glm::vec3 corner(const glm::vec3& c, const glm::vec3& h, const glm::quat& r, int i) {
  const glm::vec3 s((i & 1) ? 1.f : -1.f, (i & 2) ? 1.f : -1.f, (i & 4) ? 1.f : -1.f);
  return c + r * (s * h);
}

// Twelve triangles of a box, each wound so Recast sees its outward normal.
Item box_item(const glm::vec3& c, const glm::vec3& half, const glm::quat& r, bool obstacle) {
  Item it;
  it.obstacle = obstacle;
  glm::vec3 p[8];
  for (int i = 0; i < 8; ++i) p[i] = corner(c, glm::abs(half), r, i);
  for (const glm::vec3& v : p) it.verts.insert(it.verts.end(), {v.x, v.y, v.z});
  // Faces as corner quads, by the axis they face.
  const int faces[6][4] = {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4},
                           {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6}};
  // Same order as the face table and turned with the box, so out[f] is the true outward direction
  // of face f.
  const glm::vec3 out[6] = {r * glm::vec3(-1, 0, 0), r * glm::vec3(1, 0, 0),
                            r * glm::vec3(0, -1, 0), r * glm::vec3(0, 1, 0),
                            r * glm::vec3(0, 0, -1), r * glm::vec3(0, 0, 1)};
  for (int f = 0; f < 6; ++f) {
    const int* q = faces[f];
    for (int t = 0; t < 2; ++t) {
      // The quad is split into a fan from its first corner: (0, 1, 2) for t = 0 and (0, 2, 3) for
      // t = 1.
      int a = q[0], b = q[1 + t], d = q[2 + t];
      const glm::vec3 n = glm::cross(p[b] - p[a], p[d] - p[a]);
      // A normal pointing inwards is turned by swapping two corners. For an unrotated box of half
      // size 1, the first triangle of face 0 has the normal (4, 0, 0) while out is (-1, 0, 0); the
      // product is -4, so it is swapped. Recast judges walkability by the normal, so a wrong
      // winding would lose the top of the box.
      if (glm::dot(n, out[f]) < 0) std::swap(b, d);
      it.tris.insert(it.tris.end(), {a, b, d});
    }
  }
  it.bmin = it.bmax = p[0];
  for (const glm::vec3& v : p) {
    it.bmin = glm::min(it.bmin, v);
    it.bmax = glm::max(it.bmax, v);
  }
  if (obstacle) {
    // Convex outline of the footprint (monotone chain over the 8 corners).
    std::vector<glm::vec2> pts;
    for (const glm::vec3& v : p) pts.emplace_back(v.x, v.z);
    std::sort(pts.begin(), pts.end(),
              [](auto& a, auto& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    // Positive for a left turn. Points with a result of zero or less are dropped, which also
    // removes duplicates: an upright box projects its 8 corners onto 4 points, each twice, and the
    // outline keeps 4.
    auto cross = [](glm::vec2 o, glm::vec2 a, glm::vec2 b) {
      return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
    };
    std::vector<glm::vec2> hull(2 * pts.size());
    std::size_t k = 0;
    for (std::size_t i = 0; i < pts.size(); ++i) {
      while (k >= 2 && cross(hull[k - 2], hull[k - 1], pts[i]) <= 0) --k;
      hull[k++] = pts[i];
    }
    // The way back along the other side. t keeps this pass from removing points of the first
    // chain.
    for (std::size_t i = pts.size() - 1, t = k + 1; i-- > 0;) {
      while (k >= t && cross(hull[k - 2], hull[k - 1], pts[i]) <= 0) --k;
      hull[k++] = pts[i];
    }
    // The last point repeats the first one, so it is left out.
    hull.resize(k > 0 ? k - 1 : 0);
    // The 2D points hold world x and z, so v.y goes into the z place.
    for (const glm::vec2& v : hull) it.footprint.insert(it.footprint.end(), {v.x, it.bmin.y, v.y});
    it.hmin = it.bmin.y;
    it.hmax = it.bmax.y;
  }
  return it;
}

double ms_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Baked with a ref of 0 means the tile was tried and gave nothing to add, or the mesh refused it.
// It is then left alone until new geometry resets it or a bake is forced.
struct TileState {
  bool baked = false;
  dtTileRef ref = 0;
};

}  // namespace

struct NavMeshWorld::Impl {
  Scene* scene = nullptr;
  std::vector<Item> items;
  glm::vec3 gmin{0.0f}, gmax{0.0f};
  // Keyed by tile index along x and z. An entry appears when the tile is first asked for.
  std::map<std::pair<int, int>, TileState> tiles;
  dtNavMesh* mesh = nullptr;
  dtNavMeshQuery* query = nullptr;
  dtQueryFilter filter;
  // The settings in use, copied and clamped by init_mesh. The public settings have no effect on a
  // mesh that already exists.
  NavMeshSettings cfg;
  int tile_cells = 0;
  float tile_world = 0.0f;
  bool full_warned = false;
  std::vector<NavMeshAgent*> agents;
  rcContext ctx{false};

  ~Impl() {
    // The query holds a pointer to the mesh, so it goes first. Both calls accept null, which is
    // the case if nothing was ever baked.
    dtFreeNavMeshQuery(query);
    dtFreeNavMesh(mesh);
  }
};

NavMeshWorld::NavMeshWorld(Scene& scene)
    : impl_(std::make_unique<Impl>()), cache_dir_(default_cache_directory()) {
  impl_->scene = &scene;
  impl_->filter.setIncludeFlags(kWalkFlag);
  impl_->filter.setExcludeFlags(0);
}

NavMeshWorld::~NavMeshWorld() {
  // An agent may outlive the world, so its pointer back is cleared here and can't dangle.
  for (NavMeshAgent* a : impl_->agents) a->world_ = nullptr;
}

std::string NavMeshWorld::default_cache_directory() {
  // An empty variable counts as unset. The value "off" gives an empty directory, which ensure_tile
  // takes as no cache at all; the same happens when none of the three variables is set.
  if (const char* v = std::getenv("KERBSIDE_NAV_CACHE"); v && *v)
    return std::string(v) == "off" ? std::string() : std::string(v);
  if (const char* x = std::getenv("XDG_CACHE_HOME"); x && *x)
    return std::string(x) + "/kerbside/navmesh";
  if (const char* h = std::getenv("HOME"); h && *h)
    return std::string(h) + "/.cache/kerbside/navmesh";
  return std::string();
}

// --- geometry ------------------------------------------------------------------------

namespace {
void grow(glm::vec3& gmin, glm::vec3& gmax, bool first, const Item& it) {
  // The first item replaces the initial zeros. Merging with them would always stretch the extent
  // to the world origin.
  gmin = first ? it.bmin : glm::min(gmin, it.bmin);
  gmax = first ? it.bmax : glm::max(gmax, it.bmax);
}
}  // namespace

static void add_item(NavMeshWorld::Impl& m, Item item, float tile_world, float border) {
  // Has to come before the push_back below, because an empty list is how the first item is
  // recognised.
  grow(m.gmin, m.gmax, m.items.empty(), item);
  // Tiles already baked under new geometry are rebuilt when next needed.
  if (m.mesh && tile_world > 0) {
    for (auto& [key, st] : m.tiles) {
      // The border belongs to the test: a tile also reads geometry just beyond its edge, so an
      // item there changes it too. ensure_tile picks its items by the same rule, and the two must
      // stay alike.
      const float x0 = key.first * tile_world - border, x1 = (key.first + 1) * tile_world + border;
      const float z0 = key.second * tile_world - border,
                  z1 = (key.second + 1) * tile_world + border;
      if (item.bmax.x < x0 || item.bmin.x > x1 || item.bmax.z < z0 || item.bmin.z > z1) continue;
      // The mesh frees the tile's data itself, since tiles are added with DT_TILE_FREE_DATA.
      if (st.ref) m.mesh->removeTile(st.ref, nullptr, nullptr);
      // Also resets tiles that were found empty before, so a floor added there later gets baked.
      st = TileState{};
    }
  }
  m.items.push_back(std::move(item));
}

void NavMeshWorld::add_walkable_box(const glm::vec3& center, const glm::vec3& half_extents,
                                    const glm::quat& rotation) {
  // The margin in whole cells, as build_tile uses it: a radius of 0.5 with cells of 0.25 gives 2 +
  // 3 = 5 cells, or 1.25 units. Before the first bake there are no tiles to compare, and the value
  // goes unused.
  const float border =
      (std::ceil(impl_->cfg.agent_radius / impl_->cfg.cell_size) + 3) * impl_->cfg.cell_size;
  add_item(*impl_, box_item(center, half_extents, rotation, false), impl_->tile_world, border);
}

void NavMeshWorld::add_obstacle_box(const glm::vec3& center, const glm::vec3& half_extents,
                                    const glm::quat& rotation) {
  const float border =
      (std::ceil(impl_->cfg.agent_radius / impl_->cfg.cell_size) + 3) * impl_->cfg.cell_size;
  add_item(*impl_, box_item(center, half_extents, rotation, true), impl_->tile_world, border);
}

void NavMeshWorld::add_walkable_triangles(const std::vector<glm::vec3>& vertices,
                                          const std::vector<int>& indices) {
  if (vertices.empty() || indices.size() < 3) return;
  Item it;
  for (const glm::vec3& v : vertices) it.verts.insert(it.verts.end(), {v.x, v.y, v.z});
  // Leftover indices at the end that make no full triangle are ignored: 7 indices give two
  // triangles.
  for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
    const int a = indices[i], b = indices[i + 1], c = indices[i + 2];
    const int n = int(vertices.size());
    if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) continue;  // bad index: skip
    // Unlike the boxes, these triangles keep the caller's winding. A floor has to be wound so that
    // its normal points up, or Recast won't mark it walkable.
    it.tris.insert(it.tris.end(), {a, b, c});
  }
  it.bmin = it.bmax = vertices.front();
  for (const glm::vec3& v : vertices) {
    it.bmin = glm::min(it.bmin, v);
    it.bmax = glm::max(it.bmax, v);
  }
  const float border =
      (std::ceil(impl_->cfg.agent_radius / impl_->cfg.cell_size) + 3) * impl_->cfg.cell_size;
  add_item(*impl_, std::move(it), impl_->tile_world, border);
}

// --- baking --------------------------------------------------------------------------

namespace {

bool init_mesh(NavMeshWorld::Impl& m, const NavMeshSettings& s) {
  // Only the first successful call reads the settings. The grid can't change afterwards, since
  // existing tiles are placed by it.
  if (m.mesh) return true;
  m.cfg = s;
  // The lower limits also keep the divisions by cell size away from zero.
  m.cfg.cell_size = std::max(0.05f, s.cell_size);
  m.cfg.cell_height = std::max(0.02f, s.cell_height);
  m.tile_cells = std::max(16, int(std::lround(s.tile_size / m.cfg.cell_size)));
  // Computed back from the rounded cell count, so a tile is a whole number of cells: a tile size
  // of 10 with cells of 0.3 gives 33 cells and a width of 9.9.
  m.tile_world = float(m.tile_cells) * m.cfg.cell_size;
  // Enough tile slots for the geometry's extent, with room to grow.
  const int nx = int(std::floor(m.gmax.x / m.tile_world) - std::floor(m.gmin.x / m.tile_world)) + 1;
  const int nz = int(std::floor(m.gmax.z / m.tile_world) - std::floor(m.gmin.z / m.tile_world)) + 1;
  const long tiles = std::max(1L, long(nx) * long(nz));
  // Rounds up to a power of two with at least double the tiles needed, up to 14 bits: 100 tiles
  // need 200 slots, so 8 bits and 256 slots.
  int tile_bits = 1;
  while ((1L << tile_bits) < tiles * 2 && tile_bits < 14) ++tile_bits;
  // Tile and polygon numbers share Detour's 32-bit reference with a salt of at least 10 bits, so
  // together they may use 22. With 8 tile bits, 14 are left for polygons, or 16384 in a tile.
  const int poly_bits = std::min(16, 22 - tile_bits);
  dtNavMeshParams p{};
  p.orig[0] = 0;
  p.orig[1] = 0;
  p.orig[2] = 0;
  p.tileWidth = m.tile_world;
  p.tileHeight = m.tile_world;
  p.maxTiles = 1 << tile_bits;
  p.maxPolys = 1 << poly_bits;
  m.mesh = dtAllocNavMesh();
  if (!m.mesh || dtStatusFailed(m.mesh->init(&p))) {
    dtFreeNavMesh(m.mesh);
    // Set back to null so that the next bake tries again instead of taking the mesh as ready.
    m.mesh = nullptr;
    return false;
  }
  m.query = dtAllocNavMeshQuery();
  if (!m.query || dtStatusFailed(m.query->init(m.mesh, 4096))) return false;
  return true;
}

// Recast's tile pipeline; returns Detour tile data (dtAlloc'd) or nullptr.
unsigned char* build_tile(NavMeshWorld::Impl& m, int tx, int tz,
                          const std::vector<const Item*>& items, int& size) {
  const NavMeshSettings& s = m.cfg;
  rcConfig cfg{};
  cfg.cs = s.cell_size;
  cfg.ch = s.cell_height;
  cfg.walkableSlopeAngle = s.agent_max_slope;
  // Each limit is rounded to the strict side, so the mesh never promises more than the agent can
  // do. With cells 0.3 high, a height of 2.0 needs 7 cells, while a climb of 0.4 allows only 1.
  cfg.walkableHeight = int(std::ceil(s.agent_height / cfg.ch));
  cfg.walkableClimb = int(std::floor(s.agent_max_climb / cfg.ch));
  cfg.walkableRadius = int(std::ceil(s.agent_radius / cfg.cs));
  cfg.maxEdgeLen = int(12.0f / cfg.cs);
  cfg.maxSimplificationError = 1.3f;
  // Region limits count cells, so their real size follows the cell size: 64 cells of 0.3 by 0.3
  // cover 5.76 square units.
  cfg.minRegionArea = 8 * 8;
  cfg.mergeRegionArea = 20 * 20;
  // Six is also the most vertices a Detour polygon can have.
  cfg.maxVertsPerPoly = 6;
  cfg.tileSize = m.tile_cells;
  // Extra cells around the tile let erosion and region building see the neighbouring geometry.
  // Without them every tile edge would be eroded like a wall and tiles would not join.
  cfg.borderSize = cfg.walkableRadius + 3;
  cfg.width = cfg.tileSize + cfg.borderSize * 2;
  cfg.height = cfg.tileSize + cfg.borderSize * 2;
  cfg.detailSampleDist = cfg.cs * 6.0f;
  cfg.detailSampleMaxError = cfg.ch * 1.0f;

  float ymin = 1e30f, ymax = -1e30f;
  // ensure_tile calls this only with at least one walkable item, so the list isn't empty and both
  // limits get real values.
  for (const Item* it : items) ymin = std::min(ymin, it->bmin.y), ymax = std::max(ymax, it->bmax.y);
  cfg.bmin[0] = float(tx) * m.tile_world - float(cfg.borderSize) * cfg.cs;
  cfg.bmin[1] = ymin - 1.0f;
  cfg.bmin[2] = float(tz) * m.tile_world - float(cfg.borderSize) * cfg.cs;
  cfg.bmax[0] = float(tx + 1) * m.tile_world + float(cfg.borderSize) * cfg.cs;
  cfg.bmax[1] = ymax + s.agent_height + 1.0f;
  cfg.bmax[2] = float(tz + 1) * m.tile_world + float(cfg.borderSize) * cfg.cs;

  rcContext& ctx = m.ctx;
  // Releases whatever has been allocated so far on each return below, early or late.
  struct Free {
    rcHeightfield* hf = nullptr;
    rcCompactHeightfield* chf = nullptr;
    rcContourSet* cset = nullptr;
    rcPolyMesh* pmesh = nullptr;
    rcPolyMeshDetail* dmesh = nullptr;
    ~Free() {
      rcFreeHeightField(hf);
      rcFreeCompactHeightfield(chf);
      rcFreeContourSet(cset);
      rcFreePolyMesh(pmesh);
      rcFreePolyMeshDetail(dmesh);
    }
  } f;
  f.hf = rcAllocHeightfield();
  if (!f.hf ||
      !rcCreateHeightfield(&ctx, *f.hf, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
    return nullptr;
  std::vector<unsigned char> areas;
  for (const Item* it : items) {
    const int nt = int(it->tris.size() / 3);
    // Zero is Recast's unwalkable area. Obstacle triangles keep it but are still rasterised, so
    // they block the space they fill.
    areas.assign(std::size_t(nt), 0);
    if (!it->obstacle)
      rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, it->verts.data(),
                              int(it->verts.size() / 3), it->tris.data(), nt, areas.data());
    if (!rcRasterizeTriangles(&ctx, it->verts.data(), int(it->verts.size() / 3), it->tris.data(),
                              areas.data(), nt, *f.hf, cfg.walkableClimb))
      return nullptr;
  }
  // This filter can make low steps walkable, while the two after it only take walkability away, so
  // it has to run first.
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *f.hf);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *f.hf);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *f.hf);
  f.chf = rcAllocCompactHeightfield();
  if (!f.chf ||
      !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *f.hf, *f.chf))
    return nullptr;
  // Obstacles are hollow shells to the rasteriser: clear the floor inside them.
  for (const Item* it : items)
    if (it->obstacle && it->footprint.size() >= 9)
      rcMarkConvexPolyArea(&ctx, it->footprint.data(), int(it->footprint.size() / 3), it->hmin,
                           it->hmax, RC_NULL_AREA, *f.chf);
  // Comes after the obstacles are cleared, so the agent's radius is kept free around them as well
  // as along outer edges.
  if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *f.chf)) return nullptr;
  // The monotone method needs no distance field, which is why none is built beforehand.
  if (!rcBuildRegionsMonotone(&ctx, *f.chf, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea))
    return nullptr;
  f.cset = rcAllocContourSet();
  if (!f.cset ||
      !rcBuildContours(&ctx, *f.chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *f.cset))
    return nullptr;
  // Nothing walkable was left. The caller counts a null result as an empty tile.
  if (f.cset->nconts == 0) return nullptr;
  f.pmesh = rcAllocPolyMesh();
  if (!f.pmesh || !rcBuildPolyMesh(&ctx, *f.cset, cfg.maxVertsPerPoly, *f.pmesh)) return nullptr;
  if (f.pmesh->npolys == 0) return nullptr;
  f.dmesh = rcAllocPolyMeshDetail();
  if (!f.dmesh || !rcBuildPolyMeshDetail(&ctx, *f.pmesh, *f.chf, cfg.detailSampleDist,
                                         cfg.detailSampleMaxError, *f.dmesh))
    return nullptr;
  // Detour filters on flags: without them no query finds a polygon.
  for (int i = 0; i < f.pmesh->npolys; ++i)
    f.pmesh->flags[i] = f.pmesh->areas[i] == RC_WALKABLE_AREA ? kWalkFlag : 0;

  dtNavMeshCreateParams p{};
  p.verts = f.pmesh->verts;
  p.vertCount = f.pmesh->nverts;
  p.polys = f.pmesh->polys;
  p.polyAreas = f.pmesh->areas;
  p.polyFlags = f.pmesh->flags;
  p.polyCount = f.pmesh->npolys;
  p.nvp = f.pmesh->nvp;
  p.detailMeshes = f.dmesh->meshes;
  p.detailVerts = f.dmesh->verts;
  p.detailVertsCount = f.dmesh->nverts;
  p.detailTris = f.dmesh->tris;
  p.detailTriCount = f.dmesh->ntris;
  // World units from here on, not the cell counts in cfg.
  p.walkableHeight = s.agent_height;
  p.walkableRadius = s.agent_radius;
  p.walkableClimb = s.agent_max_climb;
  p.tileX = tx;
  // Detour's tile y is the index along world z.
  p.tileY = tz;
  p.tileLayer = 0;
  rcVcopy(p.bmin, f.pmesh->bmin);
  rcVcopy(p.bmax, f.pmesh->bmax);
  p.cs = cfg.cs;
  p.ch = cfg.ch;
  p.buildBvTree = true;
  unsigned char* data = nullptr;
  if (!dtCreateNavMeshData(&p, &data, &size)) return nullptr;
  return data;
}

std::string tile_path(const std::string& dir, std::uint64_t hash) {
  // Room enough: 16 hex digits, 8 characters of ending and the closing zero make 25.
  char name[32];
  std::snprintf(name, sizeof(name), "%016llx.navtile", static_cast<unsigned long long>(hash));
  return dir + "/" + name;
}

// The tile in a cache file, proven sound (nav_tile.hpp), in Detour's memory;
// nullptr when there is none. `fault` says why a file that is there was
// refused, and stays empty when there was simply no file.
unsigned char* read_tile(const std::string& path, const nav_tile::Expect& where, int& size,
                         std::string& fault) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (ec || !std::filesystem::exists(status)) return nullptr;
  if (!std::filesystem::is_regular_file(status)) {
    fault = "not a regular file";
    return nullptr;
  }
  const auto length = std::filesystem::file_size(path, ec);
  // The size is checked before the buffer is allocated, so an oversized file is never read into
  // memory.
  if (ec || length > nav_tile::kHeaderBytes + nav_tile::kMaxTileBytes) {
    fault = ec ? "unreadable" : "too large for a tile";
    return nullptr;
  }
  std::vector<unsigned char> file(length);
  std::ifstream in(path, std::ios::binary);
  if (!in.read(reinterpret_cast<char*>(file.data()), std::streamsize(file.size()))) {
    fault = "unreadable";
    return nullptr;
  }
  const unsigned char* tile = nullptr;
  std::size_t tile_size = 0;
  fault = nav_tile::check_file(file.data(), file.size(), where, &tile, &tile_size);
  if (!fault.empty()) return nullptr;
  // The mesh will free this block with Detour's own allocator, so the tile can't stay in the
  // vector. If the allocation fails, fault stays empty and the tile is simply built again.
  auto* data = static_cast<unsigned char*>(dtAlloc(int(tile_size), DT_ALLOC_PERM));
  if (!data) return nullptr;
  std::memcpy(data, tile, tile_size);
  size = int(tile_size);
  return data;
}

void write_tile(const std::string& dir, const std::string& path, const unsigned char* data,
                int size) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  // Failing to save is not reported: the tile in memory is still good and only the next run loses
  // time.
  if (ec) return;
  // Written aside and renamed, so a reader never sees half a tile.
  static unsigned counter = 0;
  // The process id and the counter keep writers apart. The name stays in the target's directory,
  // so the rename doesn't cross file systems.
  const std::string tmp =
      path + ".tmp" + std::to_string(::getpid()) + "." + std::to_string(++counter);
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return;
    const std::vector<unsigned char> file = nav_tile::encode(data, std::size_t(size));
    out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    // Closed before the check, because a full disk may show only when the buffer is flushed.
    out.close();
    if (!out) {
      std::filesystem::remove(tmp, ec);
      return;
    }
  }
  std::filesystem::rename(tmp, path, ec);
  if (ec) std::filesystem::remove(tmp, ec);
}

}  // namespace

static void ensure_tile(NavMeshWorld::Impl& m, NavBakeStats& stats, const std::string& cache_dir,
                        int tx, int tz, bool force) {
  TileState& st = m.tiles[{tx, tz}];
  if (st.baked && !force) return;
  if (st.ref) {
    m.mesh->removeTile(st.ref, nullptr, nullptr);
    st.ref = 0;
  }
  // Set before the outcome is known, so a tile that turns out empty isn't tried again by every
  // query.
  st.baked = true;
  const float border =
      float(int(std::ceil(m.cfg.agent_radius / m.cfg.cell_size)) + 3) * m.cfg.cell_size;
  const float x0 = float(tx) * m.tile_world - border, x1 = float(tx + 1) * m.tile_world + border;
  const float z0 = float(tz) * m.tile_world - border, z1 = float(tz + 1) * m.tile_world + border;
  std::vector<const Item*> items;
  bool walkable = false;
  for (const Item& it : m.items) {
    if (it.bmax.x < x0 || it.bmin.x > x1 || it.bmax.z < z0 || it.bmin.z > z1) continue;
    items.push_back(&it);
    walkable |= !it.obstacle;
  }
  // Obstacles alone give nothing to stand on, so both the cache and Recast are skipped.
  if (!walkable) {
    ++stats.tiles_empty;
    return;
  }
  Hash h;
  h.value(m.cfg);
  // The position is part of the name because the tile data carries its own coordinates: the same
  // shapes elsewhere need another file.
  h.value(tx);
  h.value(tz);
  for (const Item* it : items) {
    // The same triangles give a different tile as an obstacle than as a floor.
    h.value(it->obstacle);
    h.bytes(it->verts.data(), it->verts.size() * sizeof(float));
    h.bytes(it->tris.data(), it->tris.size() * sizeof(int));
  }
  const std::string path = cache_dir.empty() ? std::string() : tile_path(cache_dir, h.h);
  int size = 0;
  unsigned char* data = nullptr;
  bool cached = false;
  // A forced bake doesn't read the cache but still writes to it below, so it replaces the saved
  // tile.
  if (!path.empty() && !force) {
    const auto t0 = std::chrono::steady_clock::now();
    std::string fault;
    // The file has to match this tile's position and the mesh's polygon limit, which depends on
    // the extent at the first bake.
    data = read_tile(path, {tx, tz, m.mesh->getParams()->maxPolys}, size, fault);
    if (data) {
      stats.load_ms += ms_since(t0);
      cached = true;
    } else if (!fault.empty()) {
      // Rebuilt below, and the good tile written over the bad one.
      m.scene->runtime().log().write("navmesh: cached tile " + path + " is damaged (" + fault +
                                     "); rebuilding it");
    }
  }
  dtTileRef ref = 0;
  // On success the mesh owns the data. On failure it still belongs to this function, hence the
  // dtFree.
  if (data && dtStatusFailed(m.mesh->addTile(data, size, DT_TILE_FREE_DATA, 0, &ref))) {
    // Sound but refused (its slot taken): build it afresh.
    dtFree(data);
    data = nullptr;
    cached = false;
    ref = 0;
  }
  if (cached) ++stats.tiles_from_cache;
  if (!data) {
    const auto t0 = std::chrono::steady_clock::now();
    data = build_tile(m, tx, tz, items, size);
    stats.bake_ms += ms_since(t0);
    if (!data) {
      ++stats.tiles_empty;
      return;
    }
    ++stats.tiles_baked;
    // Saved before addTile, while the data is still this function's own.
    if (!path.empty()) write_tile(cache_dir, path, data, size);
    if (dtStatusFailed(m.mesh->addTile(data, size, DT_TILE_FREE_DATA, 0, &ref))) {
      dtFree(data);
      if (!m.full_warned) {
        m.full_warned = true;
        warn_once("navmesh-full", "navmesh: no room for more tiles");
      }
      return;
    }
  }
  st.ref = ref;
}

void NavMeshWorld::bake_region(const glm::vec3& min, const glm::vec3& max) {
  Impl& m = *impl_;
  if (m.items.empty() || !init_mesh(m, settings)) return;
  // Only where there is geometry.
  const glm::vec3 lo = glm::max(glm::min(min, max), m.gmin);
  // Taking min and max of the arguments lets the caller pass the corners in either order. Height
  // plays no part in choosing tiles.
  const glm::vec3 hi = glm::min(glm::max(min, max), m.gmax);
  if (lo.x > hi.x || lo.z > hi.z) return;
  // floor, not a plain cast, keeps negative positions right: with tiles 10 wide, x from -3 to 12
  // covers tiles -1 to 1, where a cast would start at 0.
  const int tx0 = int(std::floor(lo.x / m.tile_world)), tx1 = int(std::floor(hi.x / m.tile_world));
  const int tz0 = int(std::floor(lo.z / m.tile_world)), tz1 = int(std::floor(hi.z / m.tile_world));
  for (int tz = tz0; tz <= tz1; ++tz)
    for (int tx = tx0; tx <= tx1; ++tx) ensure_tile(m, stats_, cache_dir_, tx, tz, false);
}

void NavMeshWorld::bake_all() {
  Impl& m = *impl_;
  if (m.items.empty() || !init_mesh(m, settings)) return;
  const int tx0 = int(std::floor(m.gmin.x / m.tile_world)),
            tx1 = int(std::floor(m.gmax.x / m.tile_world));
  const int tz0 = int(std::floor(m.gmin.z / m.tile_world)),
            tz1 = int(std::floor(m.gmax.z / m.tile_world));
  // Passes force, so tiles that are already baked are built again.
  for (int tz = tz0; tz <= tz1; ++tz)
    for (int tx = tx0; tx <= tx1; ++tx) ensure_tile(m, stats_, cache_dir_, tx, tz, true);
}

int NavMeshWorld::tile_count() const {
  int n = 0;
  // Tiles baked but found empty have no ref and are not counted.
  for (auto& [k, st] : impl_->tiles) n += st.ref != 0;
  return n;
}

// --- queries -------------------------------------------------------------------------

std::optional<glm::vec3> NavMeshWorld::nearest_point(const glm::vec3& p, float max_distance) {
  Impl& m = *impl_;
  if (m.items.empty()) return std::nullopt;
  // Widen the search only as far as needed, baking just what it covers.
  for (float e : {2.0f, 8.0f, 32.0f, max_distance}) {
    // Never beyond the caller's limit: a limit of 8 tries 2 and 8, and a limit of 64 tries 2, 8,
    // 32 and 64.
    e = std::min(e, max_distance);
    bake_region(p - glm::vec3(e), p + glm::vec3(e));
    if (!m.query) return std::nullopt;
    // Height is searched at least 4 units each way, so a point somewhat above or below the floor
    // is found in the first, narrow try.
    const float ext[3] = {e, std::max(4.0f, e), e};
    dtPolyRef ref = 0;
    float out[3];
    if (dtStatusSucceed(m.query->findNearestPoly(&p.x, ext, &m.filter, &ref, out)) && ref)
      return glm::vec3(out[0], out[1], out[2]);
    if (e >= max_distance) break;
  }
  return std::nullopt;
}

std::optional<NavPath> NavMeshWorld::find_path(const glm::vec3& from, const glm::vec3& to) {
  Impl& m = *impl_;
  const auto start = nearest_point(from, 8.0f);
  if (!start) return std::nullopt;
  // The goal may lie much further off the mesh than the start, and the path then leads to the
  // nearest walkable point.
  const auto goal = nearest_point(to, 64.0f);
  if (!goal) return std::nullopt;
  for (float margin : {8.0f, 40.0f}) {
    bake_region(glm::min(*start, *goal) - glm::vec3(margin),
                glm::max(*start, *goal) + glm::vec3(margin));
    // Both points already lie on the mesh, so a small box is enough to find their polygons again.
    const float ext[3] = {0.5f, 2.0f, 0.5f};
    dtPolyRef sref = 0, gref = 0;
    float sp[3], gp[3];
    m.query->findNearestPoly(&start->x, ext, &m.filter, &sref, sp);
    m.query->findNearestPoly(&goal->x, ext, &m.filter, &gref, gp);
    if (!sref || !gref) return std::nullopt;
    dtPolyRef polys[512];
    int npolys = 0;
    m.query->findPath(sref, gref, sp, gp, &m.filter, polys, &npolys, 512);
    if (npolys == 0) return std::nullopt;
    NavPath path;
    path.goal = glm::vec3(gp[0], gp[1], gp[2]);
    // When the goal can't be reached, Detour returns the way to the polygon nearest to it, so the
    // last polygon tells whether the path arrives.
    path.complete = polys[npolys - 1] == gref;
    if (!path.complete && margin < 40.0f) continue;  // maybe only the baked area was too small
    float end[3] = {gp[0], gp[1], gp[2]};
    // A partial path ends at the point of its last polygon closest to the goal. path.goal still
    // holds the goal itself.
    if (!path.complete) m.query->closestPointOnPoly(polys[npolys - 1], gp, end, nullptr);
    float corners[128 * 3];
    unsigned char flags[128];
    dtPolyRef refs[128];
    int ncorners = 0;
    m.query->findStraightPath(sp, end, polys, npolys, corners, flags, refs, &ncorners, 128);
    for (int i = 0; i < ncorners; ++i)
      path.corners.emplace_back(corners[3 * i], corners[3 * i + 1], corners[3 * i + 2]);
    // A returned path has at least one corner, so callers can read the first.
    if (path.corners.empty()) path.corners.push_back(glm::vec3(sp[0], sp[1], sp[2]));
    for (std::size_t i = 1; i < path.corners.size(); ++i)
      path.length += glm::length(path.corners[i] - path.corners[i - 1]);
    return path;
  }
  return std::nullopt;
}

// --- agents ----------------------------------------------------------------------------

void NavMeshWorld::add_agent(NavMeshAgent& agent) {
  auto& a = impl_->agents;
  // Adding an agent twice has no effect. Otherwise it would be stepped twice in each fixed step.
  if (std::find(a.begin(), a.end(), &agent) == a.end()) a.push_back(&agent);
}

void NavMeshWorld::remove_agent(NavMeshAgent& agent) {
  auto& a = impl_->agents;
  a.erase(std::remove(a.begin(), a.end(), &agent), a.end());
}

void NavMeshWorld::fixed_step(double dt) {
  // Indexing: an agent never adds or removes agents, but stay safe.
  for (std::size_t i = 0; i < impl_->agents.size(); ++i) impl_->agents[i]->step(*this, float(dt));
}

}  // namespace engine
