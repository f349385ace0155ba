#pragma once
// A walker that strolls at random round its home on the navmesh: the foot
// traffic of the replay test and of the physics benchmark.

#include <string>

#include <glm/glm.hpp>

#include "engine/core/runtime.hpp"
#include "engine/nav/nav_mesh_agent.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigidbody.hpp"

namespace traffic_test {

class Stroller : public engine::Component {
 public:
  engine::NavMeshAgent* agent = nullptr;
  glm::vec3 home{0.0f};
  int roam = 12;  // metres either way
  void Update() override {
    if (agent->path_pending() || agent->remaining_distance() > agent->stopping_distance) return;
    const float x = float(engine::random_range(-roam, roam + 1));
    const float z = float(engine::random_range(-roam, roam + 1));
    agent->set_destination(home + glm::vec3(x, 0, z));
  }
};

// A pedestrian body (kinematic capsule the bus can hit) with its agent.
inline engine::GameObject& add_strolling_walker(engine::Scene& s, const std::string& name,
                                                const std::string& tag, const glm::vec3& at,
                                                int roam) {
  engine::GameObject& w = s.create(name);
  w.set_tag(tag);
  w.set_position(at);
  auto& cap = w.add_component<engine::CapsuleCollider>();
  cap.radius = 0.35f;
  cap.height = 1.8f;
  cap.center = {0, 0.9f, 0};
  w.add_component<engine::Rigidbody>().is_kinematic = true;
  auto& agent = w.add_component<engine::NavMeshAgent>();
  agent.speed = 1.4f;
  agent.stopping_distance = 0.2f;
  auto& st = w.add_component<Stroller>();
  st.agent = &agent;
  st.home = at;
  st.roam = roam;
  return w;
}

}  // namespace traffic_test
