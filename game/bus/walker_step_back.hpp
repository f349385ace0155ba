#pragma once
// A walker out on the road who hears a bus's horn from ahead of it steps
// back, quickly, to the pavement on the side it came from, and waits there
// until the horn has been quiet a moment; then it carries on its way.
// "On the road" is within half a lane of any lane the traffic drives.

#include <memory>

#include <glm/glm.hpp>

#include "engine/core/component.hpp"
#include "packages/traffic/road_graph.hpp"

class WalkerStepBack : public engine::Component {
 public:
  static constexpr float kPace = 2.5f;        // metres a second, a quick step
  static constexpr float kMaxStep = 12.0f;    // never further than this
  static constexpr float kKerbMargin = 0.6f;  // past the lane's edge
  static constexpr double kQuietWait = 2.0;   // seconds after the last blast

  // The traffic's lanes; when unset, the scene's traffic spawner's.
  std::shared_ptr<const traffic::RoadGraph> roads;

  enum class State { Walking, SteppingBack, Waiting };
  State state() const { return state_; }
  bool on_road() const;

  // The horn of a bus at `bus_position` facing `bus_forward` is sounding
  // with this walker in front of it.
  void HornFrom(const glm::vec3& bus_position, const glm::vec3& bus_forward);

  void Update() override;

 private:
  const traffic::RoadGraph* Roads();
  void Resume();

  State state_ = State::Walking;
  glm::vec3 away_{0.0f};
  float stepped_ = 0.0f;
  double last_horn_ = 0.0;
  bool was_moving_ = false;
  bool looked_for_roads_ = false;
};
