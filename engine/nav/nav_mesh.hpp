#pragma once
// Navigation for walkers: a navmesh baked with Recast from the walkable
// geometry a scene registers, queried with Detour. One per scene, a
// SceneService: `scene.service<engine::NavMeshWorld>()`.
//
// The mesh is tiled and baked lazily: nothing is baked while a scene loads.
// A tile is baked the first time an agent or a query needs it (where people
// walk), and kept in the user's cache directory under the hash of its input
// geometry and settings, so the next load of the same city reads it back in
// well under a millisecond. bake_all() re-bakes everything at once.
//
// World: y up, metres. Walkable geometry: tops facing up are walked on;
// obstacles block walking wherever they stand (buildings, walls).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/scene.hpp"

namespace engine {

class NavMeshAgent;

struct NavMeshSettings {
  float cell_size = 0.3f;    // horizontal voxel, metres
  float cell_height = 0.2f;  // vertical voxel
  float agent_height = 1.8f;
  float agent_radius = 0.35f;
  float agent_max_climb = 0.45f;  // kerbs are stepped up
  float agent_max_slope = 45.0f;  // degrees
  float tile_size = 32.0f;        // metres per tile side
};

struct NavBakeStats {
  int tiles_baked = 0;       // built with Recast
  int tiles_from_cache = 0;  // read back from the cache directory
  int tiles_empty = 0;       // no walkable geometry there
  double bake_ms = 0.0;      // spent building
  double load_ms = 0.0;      // spent reading the cache
};

struct NavPath {
  std::vector<glm::vec3> corners;  // from the start to the path's end
  bool complete = false;           // false: the goal is not reachable, the path ends nearest to it
  glm::vec3 goal{0.0f};            // the destination resolved onto the mesh
  float length = 0.0f;             // along the corners
};

class NavMeshWorld : public SceneService {
 public:
  explicit NavMeshWorld(Scene& scene);
  ~NavMeshWorld() override;
  NavMeshWorld(const NavMeshWorld&) = delete;
  NavMeshWorld& operator=(const NavMeshWorld&) = delete;

  // Read at the first bake; later edits to it are ignored.
  NavMeshSettings settings;

  // --- geometry (adding it later re-bakes the tiles it touches) -----------
  void add_walkable_box(const glm::vec3& center, const glm::vec3& half_extents,
                        const glm::quat& rotation = glm::quat(1, 0, 0, 0));
  void add_obstacle_box(const glm::vec3& center, const glm::vec3& half_extents,
                        const glm::quat& rotation = glm::quat(1, 0, 0, 0));
  // Indices in threes; triangles facing up are walkable.
  void add_walkable_triangles(const std::vector<glm::vec3>& vertices,
                              const std::vector<int>& indices);

  // --- baking -----------------------------------------------------------------
  // Bakes now (or reads from the cache) every tile touching the xz box.
  void bake_region(const glm::vec3& min, const glm::vec3& max);
  void bake_around(const glm::vec3& center, float radius) {
    bake_region(center - glm::vec3(radius), center + glm::vec3(radius));
  }
  // Every tile with geometry, rebuilt with Recast (the cache is refreshed).
  void bake_all();
  const NavBakeStats& stats() const { return stats_; }
  int tile_count() const;

  // Where tiles are kept; empty turns the disk cache off.
  void set_cache_directory(std::string directory) { cache_dir_ = std::move(directory); }
  const std::string& cache_directory() const { return cache_dir_; }
  // $KERBSIDE_NAV_CACHE ("off" for none), else $XDG_CACHE_HOME/kerbside/navmesh,
  // else ~/.cache/kerbside/navmesh.
  static std::string default_cache_directory();

  // --- queries ----------------------------------------------------------------
  // The nearest point of the mesh within max_distance (horizontally).
  std::optional<glm::vec3> nearest_point(const glm::vec3& p, float max_distance = 64.0f);
  // A path from `from` to `to`, each resolved to the nearest point of the
  // mesh. nullopt when either has no mesh near it.
  std::optional<NavPath> find_path(const glm::vec3& from, const glm::vec3& to);

  // --- SceneService: agents move before physics steps ------------------------
  void fixed_step(double dt) override;
  int order() const override { return -10; }

  void add_agent(NavMeshAgent& agent);
  void remove_agent(NavMeshAgent& agent);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
  NavBakeStats stats_;
  std::string cache_dir_;
};

}  // namespace engine
