#pragma once
// Asks the traffic to let the bus out of a stop: while the bus stands at
// (or is just leaving) the stop it last served, slowly, with its indicator
// on, cars coming up behind it in the lanes on that side hold back (many
// cities' yield-to-bus rule). A silent bus gets no such courtesy.

#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"
#include "game/bus/bus_controller.hpp"
#include "game/bus/bus_signals.hpp"
#include "packages/traffic/traffic_spawner.hpp"

class PullOutYield : public engine::Component {
 public:
  // Metres beyond the stop's volume that still count as leaving it, and the
  // speed above which the bus is under way and on its own.
  static constexpr float kLeavingMargin = 8.0f;
  static constexpr float kMaxSpeed = 8.0f;

  engine::Ref<BusSignals> signals;
  engine::Ref<BusController> bus;
  // The traffic; when unset, the scene's spawner.
  engine::Ref<traffic::TrafficSpawner> spawner;
  float length = 12.0f, width = 2.5f;  // the bus's

  // Whether the bus is asking the traffic to let it out right now.
  bool asking() const { return asking_; }

  void FixedUpdate() override;
  void OnDisable() override;

 private:
  bool AtStop() const;
  void Release();
  bool asking_ = false;
  bool looked_ = false;
};
