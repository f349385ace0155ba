#pragma once
// Sends a walker toward its goal when the scene starts.

#include "engine/core/component.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/ref.hpp"

class WalkerStart : public engine::Component {
 public:
  engine::Ref<engine::GameObject> goal;
  void Start() override;
};
