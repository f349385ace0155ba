#pragma once
// The bus's amber indicator lamps, front and back on each side, lit in step
// with its signals (the hazard lights flash both sides). A lit lamp glows
// by day as by night; a dark one is plain amber glass.

#include <vector>

#include <glm/glm.hpp>

#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"
#include "engine/core/render_model.hpp"
#include "game/bus/bus_signals.hpp"

class SignalLamps : public engine::Component {
 public:
  static constexpr glm::vec4 kLit{1.0f, 0.62f, 0.08f, 1.0f};
  static constexpr glm::vec4 kDark{0.5f, 0.29f, 0.06f, 1.0f};

  engine::Ref<BusSignals> signals;
  std::vector<engine::Ref<engine::MeshRenderer>> left, right;

  // After the signals have moved on this frame.
  void LateUpdate() override;
  void Start() override { LateUpdate(); }

  // Whether the lamps of that side show lit.
  bool shows_left() const { return left_on_; }
  bool shows_right() const { return right_on_; }

 private:
  bool left_on_ = false, right_on_ = false;
};
