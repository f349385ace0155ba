/*
 * Each late update copies the left and right state of the signals onto that side's lamp materials;
 * with no signals both sides go dark, and empty lamp references are skipped.
 */
#include "game/bus/signal_lamps.hpp"

namespace {

void light(std::vector<engine::Ref<engine::MeshRenderer>>& lamps, bool on) {
  for (auto& ref : lamps)
    if (engine::MeshRenderer* lamp = ref.get()) {
      lamp->material.color = on ? SignalLamps::kLit : SignalLamps::kDark;
      lamp->material.emissive = on ? 1.0f : 0.0f;
      lamp->material.night_emissive = on ? 1.0f : 0.0f;
    }
}

}  // namespace

void SignalLamps::LateUpdate() {
  const BusSignals* s = signals.get();
  const bool l = s && s->left_lit(), r = s && s->right_lit();
  light(left, l);
  light(right, r);
  left_on_ = l;
  right_on_ = r;
}
