#pragma once
// Sound mixing, independent of the audio device: decoded clips, voices that
// play them (volume, pitch, pan, loop) and a synthesised engine note. The
// device callback calls mix(); everything else runs on the main thread
// under the device lock.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace frontend {

struct Clip {
  std::vector<float> samples;  // mono
  int rate = 22050;
  double seconds() const { return rate > 0 ? static_cast<double>(samples.size()) / rate : 0.0; }
};

class Mixer {
 public:
  explicit Mixer(int device_rate) : rate_(device_rate) {}

  using VoiceId = std::uint32_t;
  // Starts a voice; 0 when the clip is null or empty.
  VoiceId play(std::shared_ptr<const Clip> clip, float volume, float pitch, bool loop);
  void stop(VoiceId id);
  void set(VoiceId id, float volume, float pitch, float pan, bool loop);
  bool playing(VoiceId id) const;
  int voice_count() const { return static_cast<int>(voices_.size()); }

  // The engine note: `load` 0 (idle) to 1 (top speed), volume 0 silences it.
  void set_engine(float load, float volume);
  void set_master(float volume) { master_ = volume; }

  // Adds every voice into interleaved stereo frames (overwrites `out`).
  void mix(float* out, int frames);

 private:
  struct Voice {
    VoiceId id;
    std::shared_ptr<const Clip> clip;
    double position = 0.0;  // in clip samples
    float volume = 1.0f, pitch = 1.0f, pan = 0.0f;
    bool loop = false;
  };
  int rate_;
  std::vector<Voice> voices_;
  VoiceId next_id_ = 1;
  float master_ = 1.0f;
  float engine_load_ = 0.0f, engine_volume_ = 0.0f;
  float engine_level_ = 0.0f, engine_pitch_ = 0.0f;  // smoothed in the callback
  double engine_phase_ = 0.0, rumble_phase_ = 0.0;
  std::uint32_t noise_ = 12345;
  float noise_lp_ = 0.0f;
};

}  // namespace frontend
