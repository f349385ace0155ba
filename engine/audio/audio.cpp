/*
 * Starts and stops sources, logs what was played and moves playback positions forward. play()
 * hands a source with a valid clip to the scene's AudioService, which lists it as active;
 * advance() then steps the active sources and drops those that ended or were stopped.
 */
#include "engine/audio/audio.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.hpp"
#include "engine/core/runtime.hpp"

namespace engine {

void AudioSource::play() {
  position_ = 0.0;
  ++plays_;
  ++serial_;
  playing_ = clip.valid();
  if (playing_) scene().service<AudioService>().record(*this);
}

void AudioSource::stop() {
  playing_ = false;
  position_ = 0.0;
}

void AudioService::record(const AudioSource& s) {
  // At 20000 entries the oldest 10000 go, so count() covers only the entries still kept.
  if (played_.size() >= 20000) played_.erase(played_.begin(), played_.begin() + 10000);
  played_.push_back(Played{s.clip.name, s.game_object().name(), scene_->runtime().time(), s.loop});
  Ref<AudioSource> r(const_cast<AudioSource*>(&s), s.life_token());
  // A replayed source must not be listed twice, or advance() would move its position two steps at
  // a time.
  if (std::find(active_.begin(), active_.end(), r) == active_.end()) active_.push_back(r);
}

void AudioService::forget(const AudioSource& s) {
  active_.erase(std::remove_if(active_.begin(), active_.end(),
                               [&](const Ref<AudioSource>& r) { return r.get() == &s || !r; }),
                active_.end());
}

int AudioService::count(const std::string& clip) const {
  return static_cast<int>(std::count_if(played_.begin(), played_.end(),
                                        [&](const Played& p) { return p.clip == clip; }));
}

void AudioService::advance(double /*dt*/) {
  // Sound plays in real time, whatever the game's time scale.
  const double dt = scene_->runtime().unscaled_delta_time();
  for (auto& r : active_) {
    AudioSource* s = r.get();
    if (!s || !s->playing_) continue;
    s->position_ += dt * s->pitch;
    if (s->position_ >= s->clip.length) {
      // A loop keeps the overshoot: position 2.5 in a clip of length 1 becomes 0.5. Length 0 is
      // handled apart because fmod by zero gives NaN.
      if (s->loop)
        s->position_ = s->clip.length > 0 ? std::fmod(s->position_, s->clip.length) : 0.0;
      else
        s->playing_ = false;
    }
  }
  active_.erase(std::remove_if(active_.begin(), active_.end(),
                               [](const Ref<AudioSource>& r) { return !r || !r->is_playing(); }),
                active_.end());
}

}  // namespace engine
