#pragma once
// What the passengers' verdict looks like: a row of three stars, lit for
// the stars earned; on the complete dialog with the line that says what cost
// them (and the best result kept in the store), on the level screen's tiles
// with the best stars kept for that level.

#include <array>
#include <cstdint>

#include <glm/glm.hpp>

#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"
#include "engine/ui/ui.hpp"

namespace verdict {

class RideWatcher;

inline const glm::vec4 kStarLit{1.0f, 0.8f, 0.15f, 1.0f};
inline const glm::vec4 kStarDim{0.3f, 0.32f, 0.38f, 0.9f};

// Lights the first `stars` of the row and dims the rest.
void ShowStars(const std::array<engine::Ref<engine::Image>, 3>& row, std::int32_t stars);

// On a dialog that closes a finished level: when it shows, judge the level
// just driven, show the stars and the line, and keep the stars if they beat
// the level's best.
class VerdictPanel : public engine::Component {
 public:
  engine::Ref<RideWatcher> watcher;
  std::array<engine::Ref<engine::Image>, 3> stars;
  engine::Ref<engine::Text> line;

  void OnEnable() override;
  std::int32_t shown() const { return shown_; }

 private:
  std::int32_t shown_ = 0;
};

// On a level tile: the best stars stored for `level` (0-based), read each
// time the screen shows.
class BestStars : public engine::Component {
 public:
  std::int32_t level = 0;
  std::array<engine::Ref<engine::Image>, 3> stars;

  void OnEnable() override;
};

}  // namespace verdict
