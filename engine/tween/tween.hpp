#pragma once
// Tweens of UI and scene objects: alpha, colour, scale, single-axis scale;
// delay, duration, endless ping-pong; cancel every tween of an object.
// Driven by scaled game time, so they stretch with the time scale.
//
//   engine::tweens().alpha(label, 0.0f, 1.0f).ping_pong();
//   engine::tweens().cancel(bar);
//
// "Alpha" of a UI object is its CanvasGroup's alpha when it has one,
// otherwise its Image/Text colour alpha; of a scene object its mesh
// material's alpha. A tween captures its start value when it starts (after
// its delay).

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/game_object.hpp"
#include "engine/core/ref.hpp"
#include "engine/core/scene.hpp"

namespace engine {

enum class Ease { Linear, InOutQuad, OutQuad, OutBack };

class TweenService;

// A handle to configure a tween right after creating it.
class TweenHandle {
 public:
  TweenHandle(TweenService* s, std::uint64_t id) : service_(s), id_(id) {}
  TweenHandle& delay(double seconds);
  // Endless back-and-forth between the start value and the target.
  TweenHandle& ping_pong();
  TweenHandle& ease(Ease e);
  std::uint64_t id() const { return id_; }

 private:
  TweenService* service_;
  std::uint64_t id_;
};

class TweenService : public SceneService {
 public:
  explicit TweenService(Scene& scene) : scene_(&scene) {}

  TweenHandle alpha(GameObject& object, float to, double duration);
  TweenHandle color(GameObject& object, const glm::vec4& to, double duration);
  TweenHandle scale(GameObject& object, const glm::vec3& to, double duration);
  // axis 0 = x, 1 = y, 2 = z
  TweenHandle scale_axis(GameObject& object, int axis, float to, double duration);
  // Every tween of the object stops where it is.
  void cancel(GameObject& object);
  void cancel(std::uint64_t id);
  int count(const GameObject& object) const;
  std::size_t active_count() const { return tweens_.size(); }

  void advance(double dt) override;
  int order() const override { return 10; }

  // The values a tween moves.
  static float get_alpha(const GameObject& o);
  static void set_alpha(GameObject& o, float a);
  static glm::vec4 get_color(const GameObject& o);
  static void set_color(GameObject& o, const glm::vec4& c);

 private:
  friend class TweenHandle;
  enum class Kind { Alpha, Color, Scale, ScaleAxis };
  struct Tween {
    std::uint64_t id;
    Ref<GameObject> target;
    Kind kind;
    int axis = 0;
    glm::vec4 from{0.0f};
    glm::vec4 to{0.0f};
    double duration = 0.0;
    double delay = 0.0;
    double elapsed = 0.0;
    bool started = false;
    bool ping_pong = false;
    Ease ease = Ease::Linear;
  };
  TweenHandle add(GameObject& o, Kind kind, const glm::vec4& to, double duration, int axis = 0);
  Tween* find(std::uint64_t id);
  glm::vec4 read(const Tween& t) const;
  void write(Tween& t, const glm::vec4& v);

  Scene* scene_;
  std::vector<Tween> tweens_;
  std::uint64_t next_id_ = 0;
};

// The active scene's tweens.
TweenService& tweens();

}  // namespace engine
