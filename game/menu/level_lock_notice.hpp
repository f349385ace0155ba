#pragma once
// The level screen's answer to a tap on a locked level: which level to
// finish to open it, shown for a few seconds under the tiles. A locked tile
// that did nothing at all read as a broken button.

#include <string>

#include "engine/core/component.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/ref.hpp"
#include "engine/ui/ui.hpp"

class LevelLockNotice : public engine::Component {
 public:
  engine::Ref<engine::GameObject> panel;
  engine::Ref<engine::Text> text;
  double show_seconds = 2.5;

  // A tap on the locked level of this 0-based index.
  void Show(int level_index);
  static std::string Words(int level_index);
};
