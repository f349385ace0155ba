// The voice of a struck pedestrian, played by the gameplay controller on the
// HUD effects source (which the door sounds share, so a voice cuts them off).

#include <cstddef>
#include <string>

#include "engine/audio/audio.hpp"
#include "engine/core/runtime.hpp"
#include "game/mission/game_controller.hpp"

void GameController::PlayPedestrainVoices(const std::string& name) {
  // Clips 0 to 4 are male voices, 5 to 9 female ones.
  const int index = name == "Male" ? engine::random_range(0, 5) : engine::random_range(5, 10);
  if (static_cast<std::size_t>(index) >= audioClips.size()) {
    engine::warn_once("GameController.audioClips.voices",
                      "the controller has " + std::to_string(audioClips.size()) +
                          " clips, fewer than the ten pedestrian voices; voice skipped");
    return;
  }
  engine::AudioSource* source = audioSource.get();
  if (!source) {
    engine::warn_once("GameController.audioSource.voices",
                      "the controller has no audio source for pedestrian voices");
    return;
  }
  source->clip = audioClips[static_cast<std::size_t>(index)];
  source->play();
}
