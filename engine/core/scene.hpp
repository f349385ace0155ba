#pragma once
// A scene: the objects of one level of play, their components, their pending
// handlers and sequences, and per-scene services such as the physics world.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/game_object.hpp"
#include "engine/core/sequence.hpp"

namespace engine {

class Runtime;

// A per-scene subsystem (physics world, navigation, tweens, UI events). It is
// created on first use and destroyed with its scene, after every object.
class SceneService {
 public:
  virtual ~SceneService() = default;
  // Frame step 2, after the runtime has sampled input.
  virtual void on_input() {}
  // Frame step 4, once per fixed step, after the components' FixedUpdate.
  virtual void fixed_step(double /*dt*/) {}
  // Frame step 7.
  virtual void advance(double /*dt*/) {}
  // Lower numbers run first within a step.
  virtual int order() const { return 0; }
};

// Look of the scene that the front end reads (fog, ambient light).
struct RenderSettings {
  bool fog = false;
  glm::vec4 fog_color{0.7f, 0.78f, 0.85f, 1.0f};
  float fog_start = 60.0f;
  float fog_end = 400.0f;
  glm::vec3 ambient{0.35f, 0.37f, 0.42f};
  glm::vec3 sun_direction{-0.4f, -1.0f, -0.3f};
  glm::vec3 sun_color{1.0f, 0.96f, 0.88f};
  bool night = false;
  // 0 dry .. 1 a downpour: falling rain, a wet road and a greyer sky.
  float rain = 0.0f;
};

class Scene {
 public:
  Scene(Runtime& runtime, std::string name);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const std::string& name() const { return name_; }
  Runtime& runtime() const { return *runtime_; }

  // While a guard lives, new objects and components wait with Awake and
  // OnEnable until the outermost guard ends, so that their builder can set
  // every field first. Scene builders and template instances run under one.
  class BuildGuard {
   public:
    explicit BuildGuard(Scene& scene);
    ~BuildGuard();
    BuildGuard(const BuildGuard&) = delete;
    BuildGuard& operator=(const BuildGuard&) = delete;

   private:
    Scene* scene_;
  };
  BuildGuard building() { return BuildGuard(*this); }
  bool is_building() const { return build_depth_ > 0; }

  // Creates an object, top-level or under `parent`. While the scene is being
  // built, Awake/OnEnable wait until the builder returns.
  GameObject& create(std::string name, GameObject* parent = nullptr);
  // Deferred to the end of the frame; the object and its descendants go.
  void destroy(GameObject& object);
  void destroy(Component& component);

  // First object with that name, searched in creation order. Active objects
  // only unless include_inactive.
  GameObject* find(std::string_view name, bool include_inactive = false) const;
  GameObject* find_with_tag(std::string_view tag) const;
  std::vector<GameObject*> find_all_with_tag(std::string_view tag) const;
  template <class T>
  T* find_component(bool include_inactive = false) const {
    for (const auto& o : objects_)
      if (!o->destroy_requested_ && (include_inactive || o->active_in_hierarchy_))
        if (T* t = o->get_component<T>()) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> find_components(bool include_inactive = false) const {
    std::vector<T*> out;
    for (const auto& o : objects_)
      if (!o->destroy_requested_ && (include_inactive || o->active_in_hierarchy_))
        for (T* t : o->get_components<T>()) out.push_back(t);
    return out;
  }
  std::vector<GameObject*> roots() const;
  const std::vector<std::shared_ptr<GameObject>>& objects() const { return objects_; }

  // Per-scene services, created on first use.
  template <class T>
  T& service() {
    auto key = std::type_index(typeid(T));
    auto it = services_.find(key);
    if (it == services_.end()) {
      auto created = std::make_unique<T>(*this);
      T& ref = *created;
      services_.emplace(key, std::move(created));
      service_order_dirty_ = true;
      return ref;
    }
    return static_cast<T&>(*it->second);
  }
  template <class T>
  T* find_service() const {
    auto it = services_.find(std::type_index(typeid(T)));
    return it == services_.end() ? nullptr : static_cast<T*>(it->second.get());
  }

  RenderSettings& render_settings() { return render_settings_; }
  const RenderSettings& render_settings() const { return render_settings_; }

  // Counts for tests and benchmarks.
  std::size_t pending_handler_count() const;
  std::size_t running_sequence_count() const;

 private:
  friend class Runtime;
  friend class GameObject;
  friend class Component;

  struct Timed {
    double due;
    std::uint64_t order;
    bool is_sequence;
    std::size_t index;  // into handlers_ or sequences_
    std::uint64_t id;   // the slot's occupant when this was pushed
  };
  struct TimedLater {
    bool operator()(const Timed& a, const Timed& b) const {
      return a.due != b.due ? a.due > b.due : a.order > b.order;
    }
  };
  struct Handler {
    Ref<Component> owner;
    const Component* owner_raw = nullptr;
    std::string name;
    std::function<void()> fn;
    std::uint64_t id = 0;
    bool live = false;
  };
  struct Running {
    Ref<Component> owner;
    const Component* owner_raw = nullptr;
    std::string name;
    Sequence::Handle handle;
    std::uint64_t id = 0;
    bool stopped = false;
    bool resuming = false;
  };

  // Frame steps, called by the runtime.
  void finish_loading();
  void run_starts();
  void run_fixed(double dt);
  void run_updates();
  void run_due(double now);
  void run_services_input();
  void run_services_advance(double dt);
  void run_late_updates();
  void flush_destroys();
  void teardown();

  void awaken(GameObject& object);
  void on_activated(GameObject& object);
  void on_deactivated(GameObject& object);
  void enable_component(Component& c);
  void disable_component(Component& c);
  void register_component(Component& c);
  void kill_sequences_of(const Component& c);
  void cancel_handlers_of(const Component& c);

  void add_handler(Component& owner, std::string name, double delay, std::function<void()> fn);
  void cancel_handlers(const Component& owner, std::string_view name);
  bool has_handler(const Component& owner, std::string_view name) const;
  void add_sequence(Component& owner, std::string name, Sequence seq);
  void stop_sequences(const Component& owner, std::string_view name);
  int count_sequences(const Component& owner, std::string_view name) const;
  // `base` is the time the resumed wait was due; the next wait counts from
  // it, so a chain of waits does not drift by a frame each time.
  void resume(std::size_t index, double base);
  void push_timed(double due, bool is_sequence, std::size_t index, std::uint64_t id);
  std::size_t alloc_handler();
  std::size_t alloc_sequence();
  void free_sequence(std::size_t index);
  std::vector<SceneService*> ordered_services();

  Runtime* runtime_;
  std::string name_;
  int build_depth_ = 0;
  bool tearing_down_ = false;
  std::vector<Ref<GameObject>> pending_awake_;
  std::vector<std::shared_ptr<GameObject>> objects_;
  std::vector<Component*> components_;  // creation order; nullptr once destroyed
  std::vector<Component*> unstarted_;
  std::vector<GameObject*> destroy_queue_;
  std::vector<Component*> component_destroy_queue_;

  std::vector<Handler> handlers_;
  std::vector<std::size_t> free_handlers_;
  std::vector<Running> sequences_;
  std::vector<std::size_t> free_sequences_;
  std::vector<Timed> timeline_;  // a heap ordered by TimedLater
  std::vector<Timed> deferred_;
  std::uint64_t next_order_ = 0;
  std::uint64_t next_id_ = 0;
  std::size_t live_handlers_ = 0;

  std::unordered_map<std::type_index, std::unique_ptr<SceneService>> services_;
  std::vector<SceneService*> service_order_;
  bool service_order_dirty_ = false;
  RenderSettings render_settings_;
};

}  // namespace engine
