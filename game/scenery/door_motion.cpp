/*
 * Moves one opening value between 0 and 1 after the animator's flag and places each panel from it.
 */
#include "game/scenery/door_motion.hpp"

#include <algorithm>

#include "engine/core/runtime.hpp"

void DoorMotion::Update() {
  const bool want_open = anim && anim->get_bool("DoorOpen");
  // With 0.8 s to open, a 0.2 s frame moves a quarter of the way; the lower bound prevents
  // division by zero.
  const float step = static_cast<float>(engine::delta_time()) / std::max(open_seconds, 0.01f);
  const float before = open_;
  open_ = std::clamp(open_ + (want_open ? step : -step), 0.0f, 1.0f);
  // Fully open or shut panels are not written again.
  if (open_ == before) return;
  for (std::size_t i = 0; i < panels.size() && i < closed.size() && i < slides.size(); ++i)
    if (engine::GameObject* p = panels[i].get()) {
      p->set_local_position(closed[i] + slides[i] * open_);
      if (i < swings.size())
        p->set_local_rotation(glm::angleAxis(swings[i] * open_, glm::vec3(0, 1, 0)));
    }
}
