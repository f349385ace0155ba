#pragma once
// Audio as the game sees it: clips by name, sources that play them. The
// front end mixes what the sources play; headless runs record it, which is
// what tests read.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/output_settings.hpp"
#include "engine/core/scene.hpp"

namespace engine {

// A clip is a name the front end resolves to a sound file in assets/.
struct AudioClip {
  std::string name;
  double length = 1.0;  // seconds
  // Which of the player's volumes it follows.
  AudioGroup group = AudioGroup::Effects;
  bool valid() const { return !name.empty(); }
  bool operator==(const AudioClip& o) const { return name == o.name; }
};

class AudioSource : public Component {
 public:
  AudioClip clip;
  bool loop = false;
  float volume = 1.0f;
  float pitch = 1.0f;
  bool spatial = false;

  // Plays `clip` from the start, cutting off what the source played.
  void play();
  void stop();
  bool is_playing() const { return playing_; }
  double playback_time() const { return position_; }
  int play_count() const { return plays_; }
  // Bumped on every play(); the front end restarts its voice when it changes.
  std::uint64_t play_serial() const { return serial_; }

  void OnDisable() override { stop(); }

 private:
  friend class AudioService;
  bool playing_ = false;
  double position_ = 0.0;
  int plays_ = 0;
  std::uint64_t serial_ = 0;
};

// Per-scene record of what played, and playback positions.
class AudioService : public SceneService {
 public:
  explicit AudioService(Scene& scene) : scene_(&scene) {}
  struct Played {
    std::string clip;
    std::string source;  // object name
    double time;
    bool loop;
  };
  const std::vector<Played>& played() const { return played_; }
  int count(const std::string& clip) const;
  void clear() { played_.clear(); }
  void advance(double dt) override;
  void record(const AudioSource& s);
  void forget(const AudioSource& s);

 private:
  Scene* scene_;
  std::vector<Played> played_;
  std::vector<Ref<AudioSource>> active_;
};

}  // namespace engine
