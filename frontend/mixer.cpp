/*
 * Sums mono clips into interleaved stereo and adds a synthesised engine note. play() puts voices
 * into one vector, where set(), stop() and playing() find them by id; each voice keeps a
 * fractional read position that mix() carries from one call to the next. mix() clears the output,
 * adds the voices, drops the finished ones, adds the engine, and applies master gain and soft
 * limiting last, so both cover the whole sum.
 */
#include "frontend/mixer.hpp"

#include <algorithm>
#include <cmath>

namespace frontend {

Mixer::VoiceId Mixer::play(std::shared_ptr<const Clip> clip, float volume, float pitch, bool loop) {
  if (!clip || clip->samples.empty()) return 0;
  Voice v;
  v.id = next_id_++;
  // Zero is play()'s failure value, so the counter skips it when it wraps.
  if (next_id_ == 0) next_id_ = 1;
  v.clip = std::move(clip);
  v.volume = volume;
  v.pitch = pitch;
  v.loop = loop;
  voices_.push_back(std::move(v));
  return voices_.back().id;
}

void Mixer::stop(VoiceId id) {
  voices_.erase(
      std::remove_if(voices_.begin(), voices_.end(), [id](const Voice& v) { return v.id == id; }),
      voices_.end());
}

void Mixer::set(VoiceId id, float volume, float pitch, float pan, bool loop) {
  for (Voice& v : voices_)
    if (v.id == id) {
      v.volume = volume;
      v.pitch = pitch;
      // Beyond ±1 the pan angle in mix() would leave the first quadrant and turn one channel's
      // gain negative.
      v.pan = std::clamp(pan, -1.0f, 1.0f);
      v.loop = loop;
    }
}

bool Mixer::playing(VoiceId id) const {
  return std::any_of(voices_.begin(), voices_.end(), [id](const Voice& v) { return v.id == id; });
}

void Mixer::set_engine(float load, float volume) {
  engine_load_ = std::clamp(load, 0.0f, 1.0f);
  engine_volume_ = std::max(0.0f, volume);
}

void Mixer::mix(float* out, int frames) {
  std::fill(out, out + static_cast<std::ptrdiff_t>(frames) * 2, 0.0f);
  for (Voice& v : voices_) {
    const Clip& clip = *v.clip;
    const auto n = static_cast<double>(clip.samples.size());
    // Clip samples per output frame: a 22050 Hz clip on a 44100 Hz device at pitch 1 steps by 0.5.
    // The 0.01 floor keeps the position moving forward for zero or negative pitch.
    const double step = static_cast<double>(clip.rate) / rate_ * std::max(0.01f, v.pitch);
    // Equal-power pan.
    const float angle = (v.pan + 1.0f) * 0.25f * 3.14159265f;
    // The factor √2 makes the centre unity: at pan 0 both gains are 0.707 * 1.414 = 1, and hard
    // left gives 1.414 and 0.
    const float left = std::cos(angle) * 1.41421356f * v.volume;
    const float right = std::sin(angle) * 1.41421356f * v.volume;
    for (int i = 0; i < frames; ++i) {
      if (v.position >= n) {
        if (!v.loop) break;
        // Keeping the overshoot, rather than restarting at 0, holds the loop's timing.
        v.position = std::fmod(v.position, n);
      }
      const auto i0 = static_cast<std::size_t>(v.position);
      // The last sample blends towards the first in a loop and holds its own value in a one-shot.
      const std::size_t i1 = i0 + 1 < clip.samples.size() ? i0 + 1 : (v.loop ? 0 : i0);
      const auto t = static_cast<float>(v.position - static_cast<double>(i0));
      const float s = clip.samples[i0] + (clip.samples[i1] - clip.samples[i0]) * t;
      out[2 * i] += s * left;
      out[2 * i + 1] += s * right;
      v.position += step;
    }
  }
  voices_.erase(std::remove_if(voices_.begin(), voices_.end(),
                               [](const Voice& v) {
                                 return !v.loop &&
                                        v.position >= static_cast<double>(v.clip->samples.size());
                               }),
                voices_.end());

  // The engine: a low fundamental with a few harmonics and filtered noise,
  // its pitch and level following the load, smoothed so steps never click.
  const float dt = 1.0f / static_cast<float>(rate_);
  for (int i = 0; i < frames; ++i) {
    engine_level_ += (engine_volume_ - engine_level_) * 0.0008f;
    engine_pitch_ += (engine_load_ - engine_pitch_) * 0.0004f;
    // Once faded out, the phases freeze, while level and pitch go on gliding.
    if (engine_level_ < 1e-4f && engine_volume_ <= 0.0f) continue;
    const double f = 32.0 + 95.0 * engine_pitch_;
    engine_phase_ = std::fmod(engine_phase_ + f * dt, 1.0);
    rumble_phase_ = std::fmod(rumble_phase_ + f * 0.5 * dt, 1.0);
    const double ph = engine_phase_ * 6.283185307;
    float s = static_cast<float>(0.55 * std::sin(ph) + 0.25 * std::sin(2.0 * ph + 0.3) +
                                 0.12 * std::sin(3.0 * ph + 1.1) +
                                 0.2 * std::sin(rumble_phase_ * 6.283185307));
    noise_ = noise_ * 1664525u + 1013904223u;
    // The top 24 bits over 2^23, less 1, span -1 to just under 1.
    const float white = static_cast<float>(noise_ >> 8) / 8388608.0f - 1.0f;
    noise_lp_ += (white - noise_lp_) * 0.08f;
    s += noise_lp_ * (0.3f + 0.5f * engine_pitch_);
    const float v = s * engine_level_ * 0.5f;
    out[2 * i] += v;
    out[2 * i + 1] += v;
  }

  for (int i = 0; i < frames * 2; ++i) {
    // Soft limit so many voices at once never wrap around.
    const float x = out[i] * master_;
    out[i] = x / (1.0f + std::abs(x) * 0.3f);
  }
}

}  // namespace frontend
