#pragma once
// The runtime: the frame loop, scaled time, the scene registry, object
// templates and the process-wide facilities (log, random, input,
// application, preferences). One runtime drives the game; the free functions
// at the bottom reach the current one, as component code expects.
//
// Frame order (one call of step()):
//   1 pending scene load         6 due scheduled handlers and sequences
//   2 input sampled              7 services advance (tweens)
//   3 Start of new components    8 LateUpdate
//   4 fixed steps (1/60 s)       9 deferred destroys
//   5 Update                    10 (the front end renders)

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/application.hpp"
#include "engine/core/input.hpp"
#include "engine/core/key_bindings.hpp"
#include "engine/core/log.hpp"
#include "engine/core/output_settings.hpp"
#include "engine/core/prefs_store.hpp"
#include "engine/core/random.hpp"
#include "engine/core/scene.hpp"

namespace engine {

using SceneBuilder = std::function<void(Scene&)>;
// Builds a fresh object tree in a scene and returns its root.
using TemplateBuilder = std::function<GameObject&(Scene&)>;

// An object template registered under a resource path ("Buses/KivBus1").
// Instances are named after the last path segment with "(Clone)" appended.
struct Template {
  std::string path;
  std::string name;
  TemplateBuilder build;
};

class Runtime {
 public:
  static constexpr double kFixedStep = 1.0 / 60.0;
  static constexpr int kMaxFixedStepsPerFrame = 8;
  static constexpr double kMaxFrameTime = 0.1;

  Runtime();
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // The runtime component code talks to; the newest one constructed.
  static Runtime& current();
  static bool exists();

  // --- scenes ------------------------------------------------------------
  void register_scene(const std::string& name, SceneBuilder builder);
  bool has_scene(const std::string& name) const;
  // Takes effect at the start of the next frame. An unknown name is logged
  // and ignored.
  void load_scene(const std::string& name);
  // Builds a scene now, outside the frame loop (tests, start-up).
  Scene& load_scene_now(const std::string& name);
  Scene* scene() const { return scene_.get(); }
  const std::string& active_scene_name() const;
  bool scene_load_pending() const { return pending_scene_.has_value(); }
  int scenes_loaded() const { return scenes_loaded_; }

  // --- templates -----------------------------------------------------------
  void register_template(const std::string& path, TemplateBuilder builder);
  // nullptr when nothing is registered under the path.
  const Template* find_template(const std::string& path) const;
  GameObject& instantiate(const Template& t, const glm::vec3& position, const glm::quat& rotation,
                          GameObject* parent = nullptr);

  // --- frame loop ----------------------------------------------------------
  // Runs one frame of `frame_seconds` real time (capped at kMaxFrameTime).
  void step(double frame_seconds);
  double time() const { return time_; }
  double unscaled_time() const { return unscaled_time_; }
  double delta_time() const { return delta_time_; }
  double unscaled_delta_time() const { return unscaled_delta_; }
  double time_scale() const { return time_scale_; }
  void set_time_scale(double scale) { time_scale_ = scale < 0.0 ? 0.0 : scale; }
  std::uint64_t frame_count() const { return frame_count_; }
  double fixed_delta_time() const { return kFixedStep; }
  // Scaled time not yet taken by a fixed step, carried to the next frame.
  double fixed_carried() const { return fixed_accumulator_; }

  // --- facilities ------------------------------------------------------------
  Log& log() { return log_; }
  Random& random() { return random_; }
  Input& input() { return input_; }
  Application& application() { return application_; }
  PrefsStore& prefs() { return *prefs_; }
  void set_prefs(std::unique_ptr<PrefsStore> store) { prefs_ = std::move(store); }
  // The player's keys, loudness and picture quality; the front end follows
  // them every frame.
  KeyBindings& key_bindings() { return key_bindings_; }
  AudioMix& audio_mix() { return audio_mix_; }
  RenderQuality& render_quality() { return render_quality_; }
  // A diagnostic about broken scene data, written once per key.
  void warn_once(const std::string& key, std::string_view line);

 private:
  void do_load(const std::string& name);

  std::map<std::string, SceneBuilder> scenes_;
  std::map<std::string, Template> templates_;
  std::unique_ptr<Scene> scene_;
  std::string scene_name_;
  std::optional<std::string> pending_scene_;
  int scenes_loaded_ = 0;

  double time_ = 0.0;
  double unscaled_time_ = 0.0;
  double delta_time_ = 0.0;
  double unscaled_delta_ = 0.0;
  double time_scale_ = 1.0;
  double fixed_accumulator_ = 0.0;
  std::uint64_t frame_count_ = 0;

  Log log_;
  Random random_;
  Input input_;
  Application application_;
  std::unique_ptr<PrefsStore> prefs_;
  KeyBindings key_bindings_;
  AudioMix audio_mix_;
  RenderQuality render_quality_;
  std::map<std::string, bool> warned_;
  Runtime* previous_ = nullptr;
};

// --- the current runtime, in the words component code uses ------------------
inline Runtime& runtime() {
  return Runtime::current();
}
inline double time() {
  return Runtime::current().time();
}
inline double delta_time() {
  return Runtime::current().delta_time();
}
inline double time_scale() {
  return Runtime::current().time_scale();
}
inline void set_time_scale(double s) {
  Runtime::current().set_time_scale(s);
}
inline Log& log() {
  return Runtime::current().log();
}
inline void log(std::string_view line) {
  Runtime::current().log().write(line);
}
inline Random& random() {
  return Runtime::current().random();
}
inline int random_range(int lo, int hi) {
  return Runtime::current().random().range(lo, hi);
}
inline Input& input() {
  return Runtime::current().input();
}
inline Application& application() {
  return Runtime::current().application();
}
inline PrefsStore& prefs() {
  return Runtime::current().prefs();
}
inline void load_scene(const std::string& name) {
  Runtime::current().load_scene(name);
}
inline const std::string& active_scene_name() {
  return Runtime::current().active_scene_name();
}
// Object lookups in the active scene; nullptr without one.
GameObject* find(std::string_view name);
void destroy(GameObject& object);
inline void warn_once(const std::string& key, std::string_view line) {
  Runtime::current().warn_once(key, line);
}

}  // namespace engine
