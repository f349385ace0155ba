#pragma once
// The machinery both services share: their clock, the queue of results
// waiting to be delivered, the fill draws and the one full-screen card.
//
// Results never reach a caller inside the call that caused them: they wait
// in the queue and are delivered by pump(), which the engine's frame loop
// drives through ServicePump (frame step 7, on the main thread). The hub is
// process-wide, like the services it serves, and outlives every scene.

#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <vector>

#include "engine/core/ref.hpp"
#include "engine/core/scene.hpp"
#include "packages/adservices/screen.hpp"
#include "packages/adservices/settings.hpp"

namespace adservices {

class BannerView;

// Drops every pending result, shown card and banner, forgets every
// initialisation and restores the default settings: a fresh process, as far
// as the services can tell. Tests and new runs call it.
void reset();

// Pumps the services once per frame in the scene it lives in. The services
// add it to the active scene whenever they are used; attach() does so ahead.
class ServicePump : public engine::SceneService {
 public:
  explicit ServicePump(engine::Scene& scene) : scene_(&scene) {}
  void advance(double dt) override;
  static void attach(engine::Scene& scene);

 private:
  engine::Scene* scene_;
};

namespace detail {

// How a shown card ended.
enum class CardEnd { Finished, Skipped, Failed };

struct CardSpec {
  AdCard view;
  double close_after = 0.0;
  // Queued when the ad has played through (before it closes).
  std::function<void()> on_played_through;
  // Queued when the card goes.
  std::function<void(CardEnd)> on_end;
};

class Hub {
 public:
  static Hub& get();

  const Settings& settings() const { return settings_; }
  void configure(const Settings& s);
  void reset();

  double now() const { return clock_; }
  // Queues `fn` to run at the first pump at least `delay` seconds from now;
  // never inside the current call.
  void after(double delay, std::function<void()> fn);
  std::size_t pending() const { return queue_.size(); }
  // Advances the clock and the card, then delivers what has come due.
  void pump(double dt);

  // One fill draw: does a load that completes now fill?
  bool fills();

  bool card_up() const { return card_.has_value(); }
  // False (and nothing happens) while another card is up.
  bool open_card(CardSpec spec);
  std::optional<AdCard> card() const;
  bool close_card();

  void add_banner(engine::Ref<const BannerView> banner) { banners_.push_back(std::move(banner)); }
  std::vector<BannerState> banners();

  // Makes sure the active scene, if any, pumps the services.
  static void ensure_pump();

 private:
  struct Queued {
    double due;
    std::uint64_t seq;
    std::function<void()> fn;
  };
  struct ActiveCard {
    CardSpec spec;
    double opened_at = 0.0;
    Outcome outcome = Outcome::Auto;
    bool auto_close = false;
    double fail_after = 0.0;
    bool played_through = false;
  };
  void advance_card();
  void end_card(CardEnd end);

  Settings settings_ = Settings::defaults();
  std::mt19937 rng_{1};
  double clock_ = 0.0;
  std::uint64_t next_seq_ = 0;
  std::vector<Queued> queue_;
  std::optional<ActiveCard> card_;
  std::vector<engine::Ref<const BannerView>> banners_;
};

}  // namespace detail
}  // namespace adservices
