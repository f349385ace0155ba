/*
 * Plays the scene's audio sources through a software mixer fed by an SDL callback. AudioOut::open
 * builds the mixer, device, clip library and bridge, and then starts playback. On each update the
 * bridge compares the sources with the voices it started, and starts, adjusts or stops voices to
 * match. SDL runs the callback on its own thread, so once sound is running the mixer is touched
 * from the game side under the device lock.
 */
#include "frontend/audio_out.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/game_object.hpp"

namespace frontend {

std::shared_ptr<Clip> ClipLibrary::decode_wav(const std::string& path) {
  SDL_AudioSpec spec;
  Uint8* buffer = nullptr;
  Uint32 length = 0;
  if (!SDL_LoadWAV(path.c_str(), &spec, &buffer, &length)) return nullptr;
  // Everything becomes mono float at the file's own rate; the mixer resamples.
  SDL_AudioCVT cvt;
  if (SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_F32SYS, 1, spec.freq) <
      0) {
    SDL_FreeWAV(buffer);
    return nullptr;
  }
  // SDL converts in place and the data may grow on the way, so the buffer is sized by len_mult:
  // 8-bit mono to float takes four times the bytes.
  std::vector<Uint8> work(static_cast<std::size_t>(length) *
                          static_cast<std::size_t>(std::max(1, cvt.len_mult)));
  std::copy(buffer, buffer + length, work.begin());
  SDL_FreeWAV(buffer);
  cvt.buf = work.data();
  cvt.len = static_cast<int>(length);
  if (cvt.needed && SDL_ConvertAudio(&cvt) < 0) return nullptr;
  // When the file is already mono float no conversion runs and len_cvt is not filled in, so the
  // loaded length is used.
  const int bytes = cvt.needed ? cvt.len_cvt : static_cast<int>(length);
  auto clip = std::make_shared<Clip>();
  clip->rate = spec.freq;
  clip->samples.resize(static_cast<std::size_t>(bytes) / sizeof(float));
  std::copy(work.data(), work.data() + clip->samples.size() * sizeof(float),
            reinterpret_cast<Uint8*>(clip->samples.data()));
  return clip;
}

std::shared_ptr<const Clip> ClipLibrary::get(const std::string& name) {
  const auto it = clips_.find(name);
  if (it != clips_.end()) return it->second;
  std::shared_ptr<const Clip> clip;
  // Clip names are plain words; anything path-like is not looked up.
  if (!name.empty() && name.find('/') == std::string::npos && name.find("..") == std::string::npos)
    clip = decode_wav(dir_ + "/" + name + ".wav");
  if (!clip) std::fprintf(stderr, "frontend: no sound for clip \"%s\"\n", name.c_str());
  // Failures are stored as null too, so a missing sound is looked for and reported once rather
  // than on each request.
  clips_[name] = clip;
  return clip;
}

void SourceBridge::sync(const engine::Scene& scene, const Listener& listener,
                        const engine::AudioMix& mix) {
  for (auto& [k, t] : tracked_) t.seen = false;
  for (engine::AudioSource* s : scene.find_components<engine::AudioSource>(true)) {
    Tracked& t = tracked_[s];
    // Another source now lives at this address: silence the voice of the old one before starting a
    // fresh record.
    if (t.source.get() != s) {
      if (t.voice) mixer_->stop(t.voice);
      t = Tracked{engine::Ref<engine::AudioSource>(s), 0, 0, {}, false};
    }
    t.seen = true;
    // A changed serial means play was requested again, which restarts the voice even for the same
    // clip. A new record starts at 0, so a source whose serial is still 0 starts nothing.
    if (s->play_serial() != t.serial) {
      t.serial = s->play_serial();
      if (t.voice) mixer_->stop(t.voice);
      t.voice = 0;
      if (s->is_playing()) {
        t.clip = s->clip.name;
        t.voice = mixer_->play(clips_->get(s->clip.name), s->volume * mix.gain(s->clip.group),
                               s->pitch, s->loop);
      }
    } else if (t.voice && !s->is_playing() && s->playback_time() <= 0.0) {
      // Stopped by the game (a finished clip keeps its position).
      mixer_->stop(t.voice);
      t.voice = 0;
    }
    if (t.voice) {
      // Worked out anew on each sync, so changes to volume, mix or position reach voices that are
      // already playing.
      float volume = s->volume * mix.gain(s->clip.group), pan = 0.0f;
      if (s->spatial) {
        const glm::vec3 d = s->game_object().position() - listener.position;
        const float dist = glm::length(d);
        // Fades linearly to silence at a distance of 60: at 15 the factor is 0.75.
        volume *= std::clamp(1.0f - dist / 60.0f, 0.0f, 1.0f);
        // Close sources stay centred, which also avoids dividing by a distance near zero.
        if (dist > 0.5f) pan = glm::dot(d / dist, listener.right) * 0.8f;
      }
      // Dropping the loop flag once the source is no longer playing lets the voice run to its end
      // instead of repeating.
      mixer_->set(t.voice, volume, s->pitch, pan, s->loop && s->is_playing());
    }
  }
  for (auto it = tracked_.begin(); it != tracked_.end();) {
    if (!it->second.seen) {
      if (it->second.voice) mixer_->stop(it->second.voice);
      it = tracked_.erase(it);
    } else {
      ++it;
    }
  }
}

void SourceBridge::stop_all() {
  for (auto& [k, t] : tracked_)
    if (t.voice) mixer_->stop(t.voice);
  tracked_.clear();
}

AudioOut::~AudioOut() {
  // Closing the device ends the callbacks before the mixer they use is destroyed with the other
  // members.
  if (device_) SDL_CloseAudioDevice(device_);
}

void AudioOut::callback(void* self, Uint8* stream, int bytes) {
  auto* out = static_cast<AudioOut*>(self);
  // A stereo float frame is 8 bytes, so 8192 bytes ask for 1024 frames.
  out->mixer_->mix(reinterpret_cast<float*>(stream), bytes / static_cast<int>(2 * sizeof(float)));
}

bool AudioOut::open(const std::string& sounds_dir, std::string* error) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    if (error) *error = SDL_GetError();
    return false;
  }
  SDL_AudioSpec want{}, have{};
  want.freq = 44100;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = &AudioOut::callback;
  want.userdata = this;
  // The mixer is made before the device so the callback never sees null.
  mixer_ = std::make_unique<Mixer>(want.freq);
  // The device may change just the rate; SDL converts format and channel count itself, so the
  // callback can rely on stereo float.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (!device_) {
    if (error) *error = SDL_GetError();
    return false;
  }
  if (have.freq != want.freq) {
    SDL_LockAudioDevice(device_);
    mixer_ = std::make_unique<Mixer>(have.freq);
    SDL_UnlockAudioDevice(device_);
  }
  clips_ = std::make_unique<ClipLibrary>(sounds_dir);
  // Made after the possible mixer swap above, because the bridge keeps using the mixer it is given
  // here.
  bridge_ = std::make_unique<SourceBridge>(*mixer_, *clips_);
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void AudioOut::set_master(float volume) {
  if (!device_) return;
  SDL_LockAudioDevice(device_);
  mixer_->set_master(volume);
  SDL_UnlockAudioDevice(device_);
}

void AudioOut::scene_changed() {
  if (!device_) return;
  SDL_LockAudioDevice(device_);
  bridge_->stop_all();
  SDL_UnlockAudioDevice(device_);
}

void AudioOut::update(const engine::Scene* scene, const Listener& listener, float bus_speed,
                      bool paused, const engine::AudioMix& mix) {
  if (!device_) return;
  // Decode outside the lock; the bridge asks the library again inside it.
  if (scene)
    for (engine::AudioSource* s : scene->find_components<engine::AudioSource>(true))
      if (s->is_playing() && !s->clip.name.empty()) clips_->get(s->clip.name);
  // The clips needed were cached by the loop above, so the lookups in sync do not read files while
  // the audio thread waits for the lock.
  SDL_LockAudioDevice(device_);
  if (scene) bridge_->sync(*scene, listener, mix);
  // A negative bus_speed means no engine sound, and so does a pause. At a speed of 11 the load is
  // 0.5 and the volume 0.345 times the engine gain.
  const bool engine_on = bus_speed >= 0.0f && !paused;
  const float load = engine_on ? std::clamp(bus_speed / 22.0f, 0.0f, 1.0f) : 0.0f;
  mixer_->set_engine(load, engine_on ? (0.22f + 0.25f * load) * mix.engine_gain() : 0.0f);
  SDL_UnlockAudioDevice(device_);
}

}  // namespace frontend
