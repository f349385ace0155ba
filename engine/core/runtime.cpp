/*
 * Owns the active scene and drives it one frame at a time, advancing the clocks and then calling
 * the scene's phases in a fixed order. Scenes and templates are registered as builder functions
 * and run on demand under a build guard, which holds back Awake until the builder is done. A load
 * requested during a frame is only noted and happens at the start of the next step, so the running
 * scene is not replaced under its own components.
 */
#include "engine/core/runtime.hpp"

#include <algorithm>
#include <stdexcept>

namespace engine {

namespace {
Runtime* g_current = nullptr;
const std::string kNoScene;
}  // namespace

Runtime::Runtime() : prefs_(std::make_unique<MemoryPrefs>()) {
  // Runtimes nest: each remembers the one it displaced and the destructor puts that one back.
  previous_ = g_current;
  g_current = this;
}

Runtime::~Runtime() {
  // The scene goes while this runtime is still current, because OnDisable and OnDestroy may use
  // the free functions. Left to member destruction it would also outlive log_, which is declared
  // after it.
  scene_.reset();
  if (g_current == this) g_current = previous_;
}

Runtime& Runtime::current() {
  if (!g_current) throw std::logic_error("no engine runtime exists");
  return *g_current;
}

bool Runtime::exists() {
  return g_current != nullptr;
}

void Runtime::register_scene(const std::string& name, SceneBuilder builder) {
  scenes_[name] = std::move(builder);
}

bool Runtime::has_scene(const std::string& name) const {
  return scenes_.count(name) != 0;
}

void Runtime::load_scene(const std::string& name) {
  if (!has_scene(name)) {
    log_.write("scene " + name + " is not registered");
    return;
  }
  pending_scene_ = name;
}

Scene& Runtime::load_scene_now(const std::string& name) {
  pending_scene_.reset();
  do_load(name);
  return *scene_;
}

const std::string& Runtime::active_scene_name() const {
  return scene_ ? scene_name_ : kNoScene;
}

void Runtime::do_load(const std::string& name) {
  auto it = scenes_.find(name);
  if (it == scenes_.end()) {
    log_.write("scene " + name + " is not registered");
    return;
  }
  // The old scene goes first (OnDisable, OnDestroy, its pending work).
  scene_.reset();
  // Time carried over from the old scene must not give the new one an extra fixed step.
  fixed_accumulator_ = 0.0;
  scene_ = std::make_unique<Scene>(*this, name);
  scene_name_ = name;
  ++scenes_loaded_;
  {
    // The inner block ends the guard right after the builder returns, and that is when the new
    // objects wake.
    Scene::BuildGuard guard(*scene_);
    it->second(*scene_);
  }
}

void Runtime::register_template(const std::string& path, TemplateBuilder builder) {
  const auto slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  templates_[path] = Template{path, std::move(name), std::move(builder)};
}

const Template* Runtime::find_template(const std::string& path) const {
  auto it = templates_.find(path);
  return it == templates_.end() ? nullptr : &it->second;
}

GameObject& Runtime::instantiate(const Template& t, const glm::vec3& position,
                                 const glm::quat& rotation, GameObject* parent) {
  if (!scene_) throw std::logic_error("instantiate without a scene");
  // Held until return, so Awake sees the final name, parent and pose. Inside an outer build,
  // waking waits for that one to end.
  Scene::BuildGuard guard(*scene_);
  GameObject& root = t.build(*scene_);
  root.set_name(t.name + "(Clone)");
  if (parent) root.set_parent(parent, false);
  root.set_position(position);
  root.set_rotation(rotation);
  return root;
}

void Runtime::warn_once(const std::string& key, std::string_view line) {
  if (warned_.emplace(key, true).second) log_.write(line);
}

void Runtime::step(double frame_seconds) {
  // 1. a scene load asked for during the last frame
  if (pending_scene_) {
    // Copied first, since the reset destroys the stored string; a load requested by the builder
    // then stays pending for the next frame.
    const std::string name = *pending_scene_;
    pending_scene_.reset();
    do_load(name);
  }
  ++frame_count_;
  unscaled_delta_ = std::clamp(frame_seconds, 0.0, kMaxFrameTime);
  delta_time_ = unscaled_delta_ * time_scale_;
  unscaled_time_ += unscaled_delta_;
  time_ += delta_time_;

  // 2. input
  input_.sample();
  if (!scene_) return;
  Scene& scene = *scene_;
  scene.run_services_input();

  // 3. Start
  scene.run_starts();

  // 4. fixed steps, capped so that a slow frame slows the game instead of
  // spiralling
  fixed_accumulator_ += delta_time_;
  int steps = 0;
  // The tiny tolerance keeps rounding from delaying a step that is due. At time scale 2 a 0.1 s
  // frame adds 0.2 s, or 12 steps: 8 run, and the 4 left over are dropped below.
  while (fixed_accumulator_ + 1e-9 >= kFixedStep && steps < kMaxFixedStepsPerFrame) {
    fixed_accumulator_ -= kFixedStep;
    scene.run_fixed(kFixedStep);
    ++steps;
  }
  if (steps == kMaxFixedStepsPerFrame && fixed_accumulator_ > kFixedStep) fixed_accumulator_ = 0.0;

  // 5. Update
  scene.run_updates();
  // 6. scheduled handlers and sequences
  scene.run_due(time_);
  // 7. tweens and other services
  scene.run_services_advance(delta_time_);
  // 8. LateUpdate
  scene.run_late_updates();
  // 9. deferred destroys
  scene.flush_destroys();
}

GameObject* find(std::string_view name) {
  Scene* s = Runtime::current().scene();
  return s ? s->find(name) : nullptr;
}

void destroy(GameObject& object) {
  object.scene().destroy(object);
}

}  // namespace engine
