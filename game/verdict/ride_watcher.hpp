#pragma once
// Watches how the bus is driven, as its riders feel it, and counts what they
// mind (see verdict.hpp). Lives on its own scene object and finds the bus
// through the gameplay controller, so it follows whichever bus the level
// made; the counts start afresh with every level.
//
// Acceleration is measured on the bus's body: the change of its velocity
// between physics steps, split into along the bus and across it, and
// smoothed over a fraction of a second so a single jittery step does not
// count. A jolt is one stretch above a limit: it counts when the smoothed
// value goes over and ends only once it has fallen back well under, so one
// long hard stop is one hard stop. Nothing is measured while the bus is held
// (parked in a bay, or out of the player's hands).

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/component.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/ref.hpp"
#include "game/verdict/verdict.hpp"

namespace engine {
class Animator;
class Rigidbody;
}  // namespace engine
class GameController;
class TrafficLightSystem;

namespace verdict {

// What riders put up with, in m/s² (lateral is what pushes them sideways in
// a corner) and m/s.
struct ComfortLimits {
  float braking = 2.0f;
  float acceleration = 2.0f;
  float lateral = 3.0f;
  // A jolt ends once the smoothed value is back under this share of its limit.
  float release = 0.75f;
  // Time constant of the smoothing, seconds.
  float smoothing = 1.0f;
  // Slower than this the bus counts as stopped (doors) and a contact as
  // someone else's doing (collisions).
  float stopped_speed = 1.0f;
  float harmless_contact_speed = 1.5f;
};

// A crossing with lights: the square where its roads meet, and the cycle
// that governs it. Sets 0, 1, 4 and 5 let the roads along z go (1 and 5
// amber), the others the roads along x.
struct Crossing {
  glm::vec2 centre{0.0f};  // map (x, z)
  float half = 6.0f;       // half the side of the square
  // How far a bus's front may edge into the square before it counts as in.
  float stop_line_grace = 3.0f;
  engine::Ref<TrafficLightSystem> lights;
};

class RideWatcher : public engine::Component {
 public:
  engine::Ref<GameController> gameController;
  std::vector<Crossing> crossings;
  ComfortLimits limits;

  void FixedUpdate() override;

  // The bus struck something (a pedestrian or a traffic car) at `speed`;
  // the bus's contact handling reports it.
  void Struck(float speed);

  const RideFaults& faults() const { return faults_; }
  Verdict verdict() const { return Judge(faults_); }
  // The smoothed acceleration now, along the bus (forward positive) and
  // across it (to the right positive), m/s².
  float longitudinal() const { return along_; }
  float lateral() const { return across_; }
  // The largest smoothed values met on this level (tuning and the driver's
  // report).
  float peak_braking() const { return peak_braking_; }
  float peak_acceleration() const { return peak_acceleration_; }
  float peak_lateral() const { return peak_lateral_; }

  // Forget this level's counts.
  void Reset();

 private:
  void Bind();
  void WatchDoors(bool held, float speed);
  void WatchCrossings(const engine::GameObject& bus, glm::vec3 velocity);
  void WatchComfort(const engine::GameObject& bus, glm::vec3 velocity);
  bool Counting() const;
  // The log line of a fault as it counts.
  void Minded(const char* what, float value, const char* unit) const;

  engine::Ref<engine::GameObject> bus_;
  engine::Ref<engine::Rigidbody> body_;
  engine::Ref<engine::Animator> doors_;
  float half_length_ = 6.0f;
  int level_ = -1;

  RideFaults faults_;
  glm::vec3 last_velocity_{0.0f};
  bool have_last_ = false;
  float along_ = 0.0f;
  float across_ = 0.0f;
  float going_ = 1.0f;  // 1 forward, -1 in reverse
  bool braking_over_ = false;
  bool accelerating_over_ = false;
  bool cornering_over_ = false;
  float peak_braking_ = 0.0f;
  float peak_acceleration_ = 0.0f;
  float peak_lateral_ = 0.0f;

  bool doors_open_ = false;
  // Speed at the last step the bus moved freely: a bay holds the bus at
  // once, so this is how fast it still rolled when it was parked.
  float free_speed_ = 0.0f;
  std::vector<bool> inside_;
};

}  // namespace verdict
