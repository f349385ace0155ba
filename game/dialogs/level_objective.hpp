#pragma once
// Fills the objective dialog with the text of the level being played.

#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"
#include "engine/ui/ui.hpp"

class LevelObjective : public engine::Component {
 public:
  std::vector<std::string> titles;
  std::vector<std::string> objectives;
  engine::Ref<engine::Text> title;
  engine::Ref<engine::Text> objective;
  void OnEnable() override;
};
