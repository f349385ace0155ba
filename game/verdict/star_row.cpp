/*
 * Shows a ride's result as a row of three stars. When the verdict panel is enabled it takes the
 * watcher's verdict, shows its stars and line, and records the stars for the current mission;
 * BestStars shows the record kept for its own level.
 */
#include "game/verdict/star_row.hpp"

#include "engine/core/runtime.hpp"
#include "game/state/game_manager.hpp"
#include "game/state/saved_progress.hpp"
#include "game/verdict/ride_watcher.hpp"

namespace verdict {

void ShowStars(const std::array<engine::Ref<engine::Image>, 3>& row, std::int32_t stars) {
  // Two stars light indexes 0 and 1; an unset image is skipped.
  for (std::size_t k = 0; k < row.size(); ++k)
    if (engine::Image* star = row[k].get())
      star->color = static_cast<std::int32_t>(k) < stars ? kStarLit : kStarDim;
}

void VerdictPanel::OnEnable() {
  const RideWatcher* w = watcher.get();
  if (!w) {
    engine::warn_once("VerdictPanel.watcher", "verdict panel: no ride watcher; no stars shown");
    shown_ = 0;
    ShowStars(stars, 0);
    if (engine::Text* t = line.get()) t->text.clear();
    // Leaves before RecordStars, so a missing watcher does not record a zero.
    return;
  }
  const Verdict v = w->verdict();
  shown_ = v.stars;
  ShowStars(stars, v.stars);
  if (engine::Text* t = line.get()) t->text = v.line;
  saved_progress::RecordStars(engine::prefs(), GameManager::Instance().mission_no, v.stars);
}

void BestStars::OnEnable() {
  ShowStars(stars, saved_progress::BestStars(engine::prefs(), level));
}

}  // namespace verdict
