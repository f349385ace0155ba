/*
 * Rewrites the label only when the saved balance differs from the one last shown.
 */
#include "game/hud/coin_label.hpp"

#include "engine/core/runtime.hpp"

void CoinLabel::Update() {
  const long long coins = engine::prefs().get_int("UserEarning");
  if (coins == shown_ || !label) return;
  shown_ = coins;
  label->text = prefix + std::to_string(coins);
}
