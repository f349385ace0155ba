#pragma once
// The behaviour component base class and its engine hooks.

#include <functional>
#include <string>
#include <string_view>

#include "engine/core/ref.hpp"
#include "engine/core/sequence.hpp"

namespace engine {

class GameObject;
class Scene;
class Collider;   // engine/physics
class Collision;  // engine/physics

class Component : public Lifetime {
 public:
  Component() = default;
  ~Component() override = default;

  // Hooks, called by the engine in the frame order of the runtime:
  // Awake at the first activation, OnEnable at every activation, Start once
  // before the first Update, OnDisable at every deactivation, OnDestroy once.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnTriggerEnter(Collider& /*other*/) {}
  virtual void OnTriggerExit(Collider& /*other*/) {}
  virtual void OnCollisionEnter(Collision& /*collision*/) {}

  GameObject& game_object() const { return *owner_; }
  Scene& scene() const;

  // The component's own switch (the animator and the driving camera use it).
  bool enabled() const { return enabled_; }
  void set_enabled(bool enabled);
  // Enabled, on an object that is active in the hierarchy.
  bool is_active_and_enabled() const;

  // Runs `handler` once after `delay` seconds of scaled time. The handler
  // survives deactivation of the object and dies with the component or its
  // scene. Several handlers may share a name.
  void schedule(std::string name, double delay, std::function<void()> handler);
  // Cancels every pending handler of that name on this component.
  void cancel_scheduled(std::string_view name);
  bool is_scheduled(std::string_view name) const;

  // Starts a sequence under a name; it runs at once up to its first wait.
  // Each start is a separate instance.
  void start_sequence(std::string name, Sequence sequence);
  // Ends every running instance of that name on this component. What the
  // sequence has already scheduled still runs.
  void stop_sequence(std::string_view name);
  int running_sequences(std::string_view name) const;

  Ref<Component> ref() { return Ref<Component>(this, life_token()); }
  bool started() const { return started_; }
  bool destroy_requested() const { return destroy_requested_; }

 private:
  friend class GameObject;
  friend class Scene;
  GameObject* owner_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enabled_called_ = false;  // OnEnable ran without a matching OnDisable
  bool destroy_requested_ = false;
};

}  // namespace engine
