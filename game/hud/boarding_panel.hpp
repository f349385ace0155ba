#pragma once
// While the doors are open at a stop: how many riders are still getting on
// and off, and a bar filling toward the moment the doors can close. Without
// it a parked bus looks stuck.

#include <string>

#include "engine/core/component.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/ref.hpp"
#include "engine/ui/ui.hpp"

class GameController;

class BoardingPanel : public engine::Component {
 public:
  engine::Ref<GameController> controller;
  engine::Ref<engine::GameObject> panel;
  engine::Ref<engine::Text> text;
  engine::Ref<engine::Image> bar;  // filled by the share of the dwell gone

  void Update() override;

  int boarding() const { return boarding_; }
  int alighting() const { return alighting_; }
  static std::string Words(int boarding, int alighting);

 private:
  int boarding_ = 0;
  int alighting_ = 0;
};
