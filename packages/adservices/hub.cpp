/*
 * Keeps one process-wide clock, a queue of timed callbacks and at most one full-screen card. Work
 * enters through after(), which stamps each callback with a due time and a sequence number. Each
 * pump moves the clock, then the card, then runs what has come due, so a card that ends by itself
 * reports in that same pump. Opening a card or queueing work also attaches the pump to the active
 * scene.
 */
#include "packages/adservices/hub.hpp"

#include <algorithm>

#include "engine/core/runtime.hpp"
#include "packages/adservices/display_service.hpp"
#include "packages/adservices/video_service.hpp"

namespace adservices {

void reset() {
  detail::Hub::get().reset();
  detail::reset_display_service();
  detail::reset_video_service();
}

void ServicePump::advance(double /*scaled_dt*/) {
  // Ads run in real time: a slowed or paused game does not stretch them.
  detail::Hub::get().pump(scene_->runtime().unscaled_delta_time());
}

void ServicePump::attach(engine::Scene& scene) {
  scene.service<ServicePump>();
}

std::optional<AdCard> showing() {
  return detail::Hub::get().card();
}
bool close_ad() {
  return detail::Hub::get().close_card();
}
std::vector<BannerState> banners() {
  return detail::Hub::get().banners();
}

namespace detail {

Hub& Hub::get() {
  static Hub hub;
  return hub;
}

// Reseeding restarts the fill draws, so configuring twice with one seed repeats the same sequence.
void Hub::configure(const Settings& s) {
  settings_ = s;
  settings_.fill_rate = std::clamp(settings_.fill_rate, 0.0, 1.0);
  rng_.seed(settings_.seed);
}

void Hub::reset() {
  queue_.clear();
  card_.reset();
  banners_.clear();
  clock_ = 0.0;
  next_seq_ = 0;
  configure(Settings::defaults());
}

void Hub::after(double delay, std::function<void()> fn) {
  // A negative delay counts as zero; the sequence number keeps callbacks with equal due times in
  // the order they were queued.
  queue_.push_back({clock_ + std::max(0.0, delay), next_seq_++, std::move(fn)});
  ensure_pump();
}

void Hub::pump(double dt) {
  clock_ += std::max(0.0, dt);
  advance_card();
  // Only what was queued before this pump: a result queued by a result waits
  // for the next frame.
  const std::uint64_t horizon = next_seq_;
  for (;;) {
    auto it = queue_.end();
    for (auto q = queue_.begin(); q != queue_.end(); ++q)
      if (q->seq < horizon && q->due <= clock_ &&
          (it == queue_.end() || q->due < it->due || (q->due == it->due && q->seq < it->seq)))
        it = q;
    if (it == queue_.end()) break;
    // Taken out and erased before the call, because the callback may queue more work and so
    // invalidate the iterator.
    std::function<void()> fn = std::move(it->fn);
    queue_.erase(it);
    fn();
  }
}

bool Hub::fills() {
  switch (settings_.outcome) {
    case Outcome::NotReady:
      return false;
    case Outcome::Auto:
      // Only Auto consumes a draw. The draw is never below 0, so a rate of 0 never fills.
      return std::uniform_real_distribution<double>(0.0, 1.0)(rng_) < settings_.fill_rate;
    default:
      return true;
  }
}

bool Hub::open_card(CardSpec spec) {
  if (card_) return false;
  ActiveCard c;
  c.spec = std::move(spec);
  c.spec.view.seconds_left = c.spec.view.duration;
  c.spec.view.closable = c.spec.close_after <= 0.0;
  c.opened_at = clock_;
  // Copied at opening, so a later configure() does not change the course of a card already up.
  c.outcome = settings_.outcome;
  c.auto_close = settings_.auto_close;
  c.fail_after = settings_.fail_after_seconds;
  card_ = std::move(c);
  ensure_pump();
  return true;
}

std::optional<AdCard> Hub::card() const {
  if (!card_) return std::nullopt;
  return card_->spec.view;
}

void Hub::advance_card() {
  if (!card_) return;
  ActiveCard& c = *card_;
  AdCard& v = c.spec.view;
  const double elapsed = clock_ - c.opened_at;
  v.seconds_left = std::max(0.0, v.duration - elapsed);
  v.closable = elapsed >= c.spec.close_after || v.seconds_left <= 0.0;

  // A forced break-off or skip comes before the ad could play through.
  if (c.outcome == Outcome::Failed && elapsed >= std::min(c.fail_after, v.duration)) {
    end_card(CardEnd::Failed);
    return;
  }
  if (c.outcome == Outcome::Skipped && elapsed >= std::min(c.spec.close_after, v.duration)) {
    end_card(CardEnd::Skipped);
    return;
  }
  // The flag lets this fire once. Being queued before on_end, the played-through callback also
  // runs first.
  if (!c.played_through && v.seconds_left <= 0.0) {
    c.played_through = true;
    if (c.spec.on_played_through) after(0.0, std::move(c.spec.on_played_through));
  }
  if (c.played_through && (c.outcome == Outcome::Finished || c.auto_close))
    end_card(CardEnd::Finished);
}

void Hub::end_card(CardEnd end) {
  if (!card_) return;
  // Moved out before the reset destroys the card; by the time it runs the slot is free for another
  // card.
  auto on_end = std::move(card_->spec.on_end);
  card_.reset();
  if (on_end) after(0.0, [on_end = std::move(on_end), end] { on_end(end); });
}

bool Hub::close_card() {
  if (!card_ || !card_->spec.view.closable) return false;
  // With a 6 s video, closing at 3 s gives Skipped and at 6.5 s Finished.
  end_card(card_->played_through ? CardEnd::Finished : CardEnd::Skipped);
  return true;
}

std::vector<BannerState> Hub::banners() {
  std::erase_if(banners_, [](const engine::Ref<const BannerView>& b) { return !b; });
  std::vector<BannerState> out;
  for (const auto& b : banners_)
    if (b->visible()) out.push_back(b->state());
  return out;
}

void Hub::ensure_pump() {
  // Without a runtime nothing is attached, and the caller has to pump by hand.
  if (!engine::Runtime::exists()) return;
  if (engine::Scene* scene = engine::Runtime::current().scene()) ServicePump::attach(*scene);
}

}  // namespace detail
}  // namespace adservices
