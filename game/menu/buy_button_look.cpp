/*
 * Asks the menu each frame whether the bus on show can be bought, and colours button and caption
 * accordingly.
 */
#include "game/menu/buy_button_look.hpp"

void BuyButtonLook::Update() {
  const MainMenu* m = menu.get();
  if (!m) return;
  const bool affordable = m->CanBuyCurrentBus();
  if (engine::Image* f = face.get()) f->color = affordable ? ready : short_of_coins;
  if (engine::Text* t = caption.get()) t->color = affordable ? caption_ready : caption_short;
}
