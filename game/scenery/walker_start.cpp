/*
 * Does nothing when the object has no Passanger or goal is unset.
 */
#include "game/scenery/walker_start.hpp"

#include "game/bus/passanger.hpp"

void WalkerStart::Start() {
  if (auto* walker = game_object().get_component<Passanger>(); walker && goal)
    walker->RunAnimaiton(goal, true);
}
