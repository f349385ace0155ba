/*
 * Animates the transparency, colour and scale of game objects over time. The calls that start a
 * tween pack their target into a vec4 and go through add(), which appends a record and returns a
 * handle holding its id. The handle's setters look the record up again by that id. In advance() a
 * record reads its start value once, then writes an eased mix of start and target, and finished
 * records are erased after the loop.
 */
#include "engine/tween/tween.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/render_model.hpp"
#include "engine/core/runtime.hpp"
#include "engine/ui/ui.hpp"

namespace engine {

TweenService& tweens() {
  return Runtime::current().scene()->service<TweenService>();
}

// Counts only until the tween starts, since advance() ignores the delay afterwards. If the tween
// has already ended or been cancelled, find() returns null and the call does nothing.
TweenHandle& TweenHandle::delay(double seconds) {
  if (auto* t = service_->find(id_)) t->delay = std::max(0.0, seconds);
  return *this;
}

TweenHandle& TweenHandle::ping_pong() {
  if (auto* t = service_->find(id_)) t->ping_pong = true;
  return *this;
}

TweenHandle& TweenHandle::ease(Ease e) {
  if (auto* t = service_->find(id_)) t->ease = e;
  return *this;
}

TweenHandle TweenService::add(GameObject& o, Kind kind, const glm::vec4& to, double duration,
                              int axis) {
  Tween t;
  // Ids start at 1 and aren't reused, so an old handle can't reach a newer tween.
  t.id = ++next_id_;
  t.target = o.ref();
  t.kind = kind;
  // The axis later indexes a three-part scale, so 5 becomes 2 and -1 becomes 0.
  t.axis = std::clamp(axis, 0, 2);
  t.to = to;
  t.duration = std::max(0.0, duration);
  tweens_.push_back(t);
  return TweenHandle(this, t.id);
}

TweenHandle TweenService::alpha(GameObject& o, float to, double d) {
  return add(o, Kind::Alpha, glm::vec4(to), d);
}
TweenHandle TweenService::color(GameObject& o, const glm::vec4& to, double d) {
  return add(o, Kind::Color, to, d);
}
TweenHandle TweenService::scale(GameObject& o, const glm::vec3& to, double d) {
  return add(o, Kind::Scale, glm::vec4(to, 0.0f), d);
}
TweenHandle TweenService::scale_axis(GameObject& o, int axis, float to, double d) {
  return add(o, Kind::ScaleAxis, glm::vec4(to), d, axis);
}

void TweenService::cancel(GameObject& o) {
  tweens_.erase(std::remove_if(tweens_.begin(), tweens_.end(),
                               [&](const Tween& t) { return t.target.get() == &o; }),
                tweens_.end());
}

void TweenService::cancel(std::uint64_t id) {
  tweens_.erase(
      std::remove_if(tweens_.begin(), tweens_.end(), [&](const Tween& t) { return t.id == id; }),
      tweens_.end());
}

int TweenService::count(const GameObject& o) const {
  return static_cast<int>(std::count_if(tweens_.begin(), tweens_.end(),
                                        [&](const Tween& t) { return t.target.get() == &o; }));
}

TweenService::Tween* TweenService::find(std::uint64_t id) {
  for (auto& t : tweens_)
    if (t.id == id) return &t;
  return nullptr;
}

// The lookup order has to match set_alpha(), or a tween would start from one component's value and
// write to another.
float TweenService::get_alpha(const GameObject& o) {
  if (auto* g = o.get_component<CanvasGroup>()) return g->alpha;
  if (auto* g = o.get_component<Graphic>()) return g->color.a;
  if (auto* m = o.get_component<MeshRenderer>()) return m->material.color.a;
  return 1.0f;
}

void TweenService::set_alpha(GameObject& o, float a) {
  if (auto* g = o.get_component<CanvasGroup>()) {
    g->alpha = a;
  } else if (auto* g = o.get_component<Graphic>()) {
    g->color.a = a;
  } else if (auto* m = o.get_component<MeshRenderer>()) {
    m->material.color.a = a;
  }
}

glm::vec4 TweenService::get_color(const GameObject& o) {
  if (auto* g = o.get_component<Graphic>()) return g->color;
  if (auto* m = o.get_component<MeshRenderer>()) return m->material.color;
  return glm::vec4(1.0f);
}

void TweenService::set_color(GameObject& o, const glm::vec4& c) {
  if (auto* g = o.get_component<Graphic>()) {
    g->color = c;
  } else if (auto* m = o.get_component<MeshRenderer>()) {
    m->material.color = c;
  }
}

glm::vec4 TweenService::read(const Tween& t) const {
  const GameObject& o = *t.target;
  switch (t.kind) {
    case Kind::Alpha:
      return glm::vec4(get_alpha(o));
    case Kind::Color:
      return get_color(o);
    case Kind::Scale:
      return glm::vec4(o.local_scale(), 0.0f);
    case Kind::ScaleAxis:
      return glm::vec4(o.local_scale()[t.axis]);
  }
  return glm::vec4(0.0f);
}

void TweenService::write(Tween& t, const glm::vec4& v) {
  GameObject& o = *t.target;
  switch (t.kind) {
    case Kind::Alpha:
      set_alpha(o, v.x);
      break;
    case Kind::Color:
      set_color(o, v);
      break;
    case Kind::Scale:
      o.set_local_scale(glm::vec3(v));
      break;
    case Kind::ScaleAxis: {
      // Read afresh so the other two axes keep their current values; tweens on x and y of one
      // object can run together.
      glm::vec3 s = o.local_scale();
      s[t.axis] = v.x;
      o.set_local_scale(s);
      break;
    }
  }
}

namespace {
// Turns progress 0..1 into a blend factor. At x = 0.5 OutQuad gives 0.75, while OutBack gives
// about 1.09, past the target, before it settles back to 1.
double eased(Ease e, double x) {
  switch (e) {
    case Ease::Linear:
      return x;
    case Ease::OutQuad:
      return 1.0 - (1.0 - x) * (1.0 - x);
    case Ease::InOutQuad:
      return x < 0.5 ? 2 * x * x : 1.0 - std::pow(-2 * x + 2, 2) / 2;
    case Ease::OutBack: {
      const double c1 = 1.70158, c3 = c1 + 1;
      return 1 + c3 * std::pow(x - 1, 3) + c1 * std::pow(x - 1, 2);
    }
  }
  return x;
}
}  // namespace

void TweenService::advance(double dt) {
  // Index loop: a write may not add tweens, but be safe about growth.
  for (std::size_t i = 0; i < tweens_.size(); ++i) {
    Tween& t = tweens_[i];
    if (!t.target) {
      // add() keeps durations at zero or above, which leaves negative values free as this mark.
      t.duration = -1.0;  // mark for removal
      continue;
    }
    double step = dt;
    if (!t.started) {
      if (t.delay > step) {
        t.delay -= step;
        continue;
      }
      // What is left of the step after the delay counts towards the tween: with a delay of 0.3 and
      // a step of 0.5, it starts 0.2 in.
      step -= t.delay;
      t.delay = 0.0;
      t.started = true;
      t.from = read(t);
    }
    t.elapsed += step;
    // Kept apart to avoid dividing by zero. A plain tween jumps to its target and ends; a
    // ping-pong one stays in the list and writes the target again on later steps.
    if (t.duration <= 0.0) {
      write(t, t.to);
      if (!t.ping_pong) t.duration = -1.0;
      continue;
    }
    double phase = t.elapsed / t.duration;
    bool done = false;
    if (t.ping_pong) {
      // A round trip is 2 phases long. With a duration of 2, elapsed 5 is phase 2.5 and folds to
      // 0.5 going out; elapsed 3 is 1.5 and folds to 0.5 coming back.
      phase = std::fmod(phase, 2.0);
      if (phase > 1.0) phase = 2.0 - phase;
    } else if (phase >= 1.0) {
      phase = 1.0;
      done = true;
    }
    const float k = static_cast<float>(eased(t.ease, phase));
    write(t, t.from + (t.to - t.from) * k);
    if (done) t.duration = -1.0;
  }
  tweens_.erase(std::remove_if(tweens_.begin(), tweens_.end(),
                               [](const Tween& t) { return t.duration < 0.0; }),
                tweens_.end());
}

}  // namespace engine
