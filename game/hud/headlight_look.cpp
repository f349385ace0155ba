/*
 * Colours the icon from the controller's headlight flag each frame; without a controller the
 * colour stays.
 */
#include "game/hud/headlight_look.hpp"

#include "game/mission/game_controller.hpp"

void HeadlightLook::Update() {
  if (GameController* gc = controller.get())
    if (engine::Image* i = icon.get()) i->color = gc->isHeadLightOn ? on_color : off_color;
}
