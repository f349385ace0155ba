#pragma once
// How the front end presents the game, as the player set it: loudness per
// kind of sound and the picture's quality. The game writes them (from its
// saved settings); the front end reads them every frame, so a change is
// heard and seen at once.

namespace engine {

// Which loudness a sound follows. The engine's note (the bus's motor) is
// the front end's own voice and follows `AudioMix::engine`.
enum class AudioGroup { Effects, Voices };

struct AudioMix {
  // 0 silent .. 1 full; master scales every other one.
  float master = 1.0f;
  float effects = 1.0f;
  float voices = 1.0f;
  float engine = 1.0f;
  float gain(AudioGroup group) const {
    return master * (group == AudioGroup::Voices ? voices : effects);
  }
  float engine_gain() const { return master * engine; }
};

struct RenderQuality {
  // Soft round shadows under cars, buses and walkers.
  bool shadows = true;
  // Metres: nothing farther is drawn, and the fog closes in before it; 0
  // is as far as the camera sees.
  float draw_distance = 0.0f;
  // The 3D picture is drawn at this share of the window's pixels and
  // stretched to fit (the UI stays sharp); 0.25 to 1.
  float resolution_scale = 1.0f;
};

}  // namespace engine
