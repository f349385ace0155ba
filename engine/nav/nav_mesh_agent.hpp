#pragma once
// A walker on the scene's navmesh. While enabled it owns its object's world
// position (and turns it to face where it walks); disable it to place the
// object by hand. Moving the object more than a couple of metres from game
// code counts as a warp: the agent starts again from there.
//
// set_destination() takes effect at the next fixed step, when the path is
// planned (path_pending() until then). A destination off the mesh resolves to
// the nearest point on it; an unreachable one gives a path to the reachable
// point nearest to it, and remaining_distance() then still counts the gap.
// Speeds in metres per second.

#include <vector>

#include <glm/glm.hpp>

#include "engine/core/component.hpp"

namespace engine {

class NavMeshWorld;

class NavMeshAgent : public Component {
 public:
  float speed = 3.5f;
  float angular_speed = 360.0f;  // degrees per second
  float stopping_distance = 0.0f;
  float base_offset = 0.0f;  // object origin above the mesh
  bool update_rotation = true;

  // False when the agent is disabled or inactive.
  bool set_destination(const glm::vec3& target);
  const glm::vec3& destination() const { return requested_; }
  bool path_pending() const { return pending_; }
  bool has_path() const { return has_path_; }
  // Along the path from the agent to its end, plus the gap to an unreachable
  // destination; 0 without a path. Once the agent has halted at the end of
  // its path, the part along the path is at most stopping_distance.
  float remaining_distance() const;
  const glm::vec3& velocity() const { return velocity_; }
  // On the mesh after its last placement.
  bool is_on_navmesh() const { return on_mesh_; }
  bool path_complete() const { return complete_; }
  const std::vector<glm::vec3>& path_corners() const { return corners_; }
  void reset_path();
  // Puts the agent at the nearest mesh point to `position` now.
  bool warp(const glm::vec3& position);

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class NavMeshWorld;
  void step(NavMeshWorld& world, float dt);
  bool place(NavMeshWorld& world, const glm::vec3& at);
  void plan(NavMeshWorld& world);
  float path_left() const;  // along the corners still ahead

  NavMeshWorld* world_ = nullptr;
  glm::vec3 requested_{0.0f};
  glm::vec3 goal_{0.0f};  // requested_ resolved onto the mesh
  bool pending_ = false;
  bool has_path_ = false;
  bool complete_ = false;
  bool halted_ = false;  // reached the stopping point of the current path
  bool placed_ = false;
  bool on_mesh_ = false;
  std::vector<glm::vec3> corners_;
  std::size_t next_corner_ = 0;
  glm::vec3 position_{0.0f};  // on the mesh
  glm::vec3 written_{0.0f};   // object position as the agent left it
  glm::vec3 velocity_{0.0f};
  float gap_ = 0.0f;  // partial path end to goal
};

}  // namespace engine
