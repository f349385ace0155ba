#pragma once
// The back key pauses the drive as the pause button does (without its
// advert), while nothing else holds the game: no dialog that slows time,
// no result on screen. During the parking cut's blackout every pause (the
// key, the button, a lost focus) waits until the cut is over.

#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/ref.hpp"

class GameController;

class BackKeyPause : public engine::Component {
 public:
  engine::Ref<GameController> controller;
  engine::Ref<engine::GameObject> pauseDialog;
  // Dialogs opened from the pause dialog: the key closes them first.
  std::vector<engine::Ref<engine::GameObject>> over;
  // The input key that toggles the pause, as the pause button would.
  std::string pause_key = "pause";
  void Update() override;

 private:
  bool pause_after_cut_ = false;
};
