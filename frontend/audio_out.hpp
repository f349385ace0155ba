#pragma once
// Sound out: the SDL audio device, clips loaded by name from the assets'
// sounds folder, and the bridge that makes the scene's audio sources heard.
// It only reads the sources; what they play is the game's business.

#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include <SDL.h>
#include <glm/glm.hpp>

#include "engine/audio/audio.hpp"
#include "engine/core/output_settings.hpp"
#include "engine/core/ref.hpp"
#include "engine/core/scene.hpp"
#include "frontend/mixer.hpp"

namespace frontend {

// Clips by name: <dir>/<name>.wav, read on first use, kept for the run.
class ClipLibrary {
 public:
  explicit ClipLibrary(std::string dir) : dir_(std::move(dir)) {}
  // nullptr (and one log line) when there is no such file.
  std::shared_ptr<const Clip> get(const std::string& name);
  static std::shared_ptr<Clip> decode_wav(const std::string& path);

 private:
  std::string dir_;
  std::map<std::string, std::shared_ptr<const Clip>> clips_;
};

struct Listener {
  glm::vec3 position{0.0f};
  glm::vec3 right{1.0f, 0.0f, 0.0f};
};

// Keeps the mixer's voices in step with the scene's audio sources: a new
// play (the source's play serial moved) starts a voice from the start, a
// stop ends it, a clip that finished in the game may ring out.
class SourceBridge {
 public:
  SourceBridge(Mixer& mixer, ClipLibrary& clips) : mixer_(&mixer), clips_(&clips) {}
  // Each source at its clip's group loudness in `mix`.
  void sync(const engine::Scene& scene, const Listener& listener, const engine::AudioMix& mix = {});
  void stop_all();

 private:
  struct Tracked {
    engine::Ref<engine::AudioSource> source;
    std::uint64_t serial = 0;
    Mixer::VoiceId voice = 0;
    std::string clip;
    bool seen = false;
  };
  Mixer* mixer_;
  ClipLibrary* clips_;
  std::unordered_map<const engine::AudioSource*, Tracked> tracked_;
};

class AudioOut {
 public:
  AudioOut() = default;
  ~AudioOut();
  AudioOut(const AudioOut&) = delete;
  AudioOut& operator=(const AudioOut&) = delete;

  // False (the game runs silent) when no device opens.
  bool open(const std::string& sounds_dir, std::string* error);
  bool is_open() const { return device_ != 0; }

  // Once per frame after the game's step. `bus_speed` in m/s, < 0 without a bus.
  void update(const engine::Scene* scene, const Listener& listener, float bus_speed, bool paused,
              const engine::AudioMix& mix = {});
  void scene_changed();
  void set_master(float volume);

 private:
  static void callback(void* self, Uint8* stream, int bytes);
  SDL_AudioDeviceID device_ = 0;
  std::unique_ptr<Mixer> mixer_;
  std::unique_ptr<ClipLibrary> clips_;
  std::unique_ptr<SourceBridge> bridge_;
};

}  // namespace frontend
