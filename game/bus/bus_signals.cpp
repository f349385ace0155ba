/*
 * Each frame turns key presses into indicator, hazard and horn state, then advances the one blink
 * clock both lamps share. Keys are handled first, so a press can be cancelled or start the clock
 * within the same frame. While the horn is held, the strip of road ahead is searched and walkers
 * in it are told to step back.
 */
#include "game/bus/bus_signals.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.hpp"
#include "engine/core/runtime.hpp"
#include "engine/physics/physics.hpp"
#include "game/bus/walker_step_back.hpp"

namespace {

constexpr float kPi = 3.14159265f;

float heading_of(const engine::GameObject& o) {
  const glm::vec3 f = o.forward();
  return std::atan2(f.x, f.z);  // grows turning right
}

// Brings a heading difference back into -pi to pi, so crossing the seam behind the bus does not
// read as a near full turn: from 3.10 to -2.95 gives -6.05, which wraps to about 0.23 radians, or
// 13 degrees right.
float wrapped(float a) {
  while (a > kPi) a -= 2.0f * kPi;
  while (a < -kPi) a += 2.0f * kPi;
  return a;
}

}  // namespace

void BusSignals::Indicate(Indicator side) {
  if (side == Indicator::None || indicator == side) {
    indicator = Indicator::None;
    armed_ = false;
    return;
  }
  // The first flash comes at once, not part-way through a cycle.
  if (!hazard && indicator == Indicator::None) blink_clock = 0.0f;
  indicator = side;
  armed_ = false;
  heading_at_on_ = heading_of(game_object());
}

// The clock restarts only when no lamp was blinking, so an indicator already on keeps its rhythm.
void BusSignals::ToggleHazard() {
  hazard = !hazard;
  if (hazard && indicator == Indicator::None) blink_clock = 0.0f;
}

void BusSignals::Update() {
  const engine::Input& in = engine::input();
  auto pressed = [&in](const std::string& key) { return !key.empty() && in.key_down(key); };
  if (pressed(left_key)) Indicate(Indicator::Left);
  if (pressed(right_key)) Indicate(Indicator::Right);
  if (pressed(hazard_key)) ToggleHazard();
  SelfCancel();

  if (indicator != Indicator::None || hazard)
    blink_clock += static_cast<float>(engine::delta_time());
  else
    blink_clock = 0.0f;

  SoundHorn(pressed(horn_key));
  if (horn) WarnWalkers();
}

void BusSignals::OnDisable() {
  SoundHorn(false);
}

void BusSignals::SelfCancel() {
  if (indicator == Indicator::None) return;
  // The sign makes both wheel and turn positive toward the indicated side, so one set of
  // thresholds serves left and right.
  const float toward = indicator == Indicator::Right ? 1.0f : -1.0f;
  const float wheel = engine::input().drive().steer * toward;
  const float turned = wrapped(heading_of(game_object()) - heading_at_on_) * toward;
  if (wheel >= kCancelSteer || turned >= kCancelTurnDegrees * kPi / 180.0f) armed_ = true;
  // Steering to the opposite side gives a negative value and also counts as back.
  if (armed_ && wheel < kWheelBack) {
    indicator = Indicator::None;
    armed_ = false;
  }
}

void BusSignals::SoundHorn(bool held) {
  horn = held;
  engine::AudioSource* audio = horn_audio.get();
  if (!audio) return;
  if (held && !audio->is_playing()) {
    audio->loop = true;
    audio->play();
  } else if (!held && audio->is_playing()) {
    audio->stop();
  }
}

void BusSignals::WarnWalkers() {
  auto* world = scene().find_service<engine::PhysicsWorld>();
  if (!world) return;
  const engine::GameObject& bus = game_object();
  glm::vec3 fwd = bus.forward();
  fwd.y = 0.0f;
  if (glm::length(fwd) < 1e-4f) return;
  fwd = glm::normalize(fwd);
  const glm::vec3 side(fwd.z, 0.0f, -fwd.x);
  const glm::vec3 from = bus.position() + fwd * front;
  const glm::vec3 to = from + fwd * horn_reach;
  const glm::vec3 w = side * horn_half_width;
  // The box is aligned to the world axes, so for a bus standing diagonally it covers more than the
  // strip; the callback therefore measures each walker along and across the bus.
  glm::vec3 lo = glm::min(glm::min(from + w, from - w), glm::min(to + w, to - w));
  glm::vec3 hi = glm::max(glm::max(from + w, from - w), glm::max(to + w, to - w));
  lo.y -= 2.0f;
  hi.y += 3.0f;
  world->for_each_body_in_aabb(lo, hi, [&](const engine::BodyInfo& info) {
    if (!info.object) return;
    auto* walker = info.object->get_component<WalkerStepBack>();
    if (!walker) return;
    const glm::vec3 rel = info.object->position() - from;
    const float ahead = glm::dot(rel, fwd);
    if (ahead < 0.0f || ahead > horn_reach || std::abs(glm::dot(rel, side)) > horn_half_width)
      return;
    walker->HornFrom(bus.position(), fwd);
  });
}
