/*
 * Plays the part of an ad service with banners, interstitials and one shared rewarded video. A
 * load stores its request and asks the hub to call back after a set delay; the callback then marks
 * the ad loaded or reports a failure. Showing a full-screen ad hands a card description to the
 * hub, whose callbacks lead to the closing and reward events. Callbacks can outlive what started
 * them, so they check a reference or a generation number, or carry their own copy of the event.
 */
#include "packages/adservices/display_service.hpp"

#include <algorithm>

#include "adservices_sample_ids.hpp"
#include "packages/adservices/hub.hpp"

namespace adservices {

namespace {

struct DisplayState {
  bool initialized = false;
  std::string app_id;
  int initialize_calls = 0;
  bool ios_pause = false;
};
// Built on first use, so it is ready even for calls made during static initialisation.
DisplayState& state() {
  static DisplayState s;
  return s;
}

detail::Hub& hub() {
  return detail::Hub::get();
}

bool is_sample_unit(const std::string& unit) {
  return unit == sample::kBannerId || unit == sample::kInterstitialId ||
         unit == sample::kRewardedVideoId;
}

// Before the first load there is no request, and the unit id alone decides.
bool is_test(const std::string& unit, const std::optional<AdRequest>& request) {
  return is_sample_unit(unit) || (request && request->lists_simulator());
}

std::string background_of(const std::optional<AdRequest>& request) {
  if (!request) return {};
  auto it = request->extras.find("color_bg");
  return it == request->extras.end() ? std::string() : it->second;
}

// The failure message of a load that completes now, or nothing on a fill.
std::optional<std::string> load_failure(const std::string& unit) {
  // Tested first, so an empty id is reported as such even when the hub would not fill. The hub is
  // asked when the load completes, not when it starts.
  if (unit.empty()) return std::string(kInvalidUnitId);
  if (!hub().fills()) return std::string(kNoFill);
  return std::nullopt;
}

}  // namespace

bool AdRequest::lists_simulator() const {
  return std::find(test_devices.begin(), test_devices.end(), sample::kSimulatorDevice) !=
         test_devices.end();
}

// A repeated call replaces the app id and raises the count.
void DisplayService::initialize(const std::string& app_id) {
  DisplayState& s = state();
  s.initialized = true;
  s.app_id = app_id;
  ++s.initialize_calls;
}
bool DisplayService::initialized() {
  return state().initialized;
}
const std::string& DisplayService::app_id() {
  return state().app_id;
}
int DisplayService::initialize_calls() {
  return state().initialize_calls;
}
void DisplayService::set_ios_app_pause_on_background(bool pause) {
  state().ios_pause = pause;
}
bool DisplayService::ios_app_pause_on_background() {
  return state().ios_pause;
}

// --- banner ---------------------------------------------------------------

BannerView::BannerView(std::string unit_id, AdSize size, AdPosition position)
    : unit_id_(std::move(unit_id)), size_(size), position_(position) {
  // The banner is registered at construction, before any load.
  hub().add_banner(engine::Ref<const BannerView>(this));
}

void BannerView::load(const AdRequest& request) {
  if (destroyed_) return;
  request_ = request;
  // Two quick loads get numbers such as 1 and 2. When the first callback runs it finds 2 and drops
  // out, so one result is reported for the pair.
  const int generation = ++generation_;
  hub().after(hub().settings().load_seconds, [self = engine::Ref<BannerView>(this), generation] {
    // A newer load supersedes this one.
    if (!self || self->generation_ != generation) return;
    if (auto failure = load_failure(self->unit_id_)) {
      self->on_failed_to_load.emit(*failure);
      return;
    }
    self->loaded_ = true;
    self->on_loaded.emit();
  });
}

void BannerView::destroy() {
  if (destroyed_) return;
  destroyed_ = true;
  loaded_ = false;
  expire();
}

void BannerView::click() {
  if (!visible()) return;
  // The events go through the hub with zero delay, and the reference is tested again because the
  // banner may be gone by then.
  hub().after(0.0, [self = engine::Ref<BannerView>(this)] {
    if (!self) return;
    self->on_opening.emit();
    self->on_left_application.emit();
  });
}

BannerState BannerView::state() const {
  return BannerState{unit_id_, size_, position_, is_test(unit_id_, request_)};
}

// --- interstitial ---------------------------------------------------------

InterstitialAd::InterstitialAd(std::string unit_id) : unit_id_(std::move(unit_id)) {}

void InterstitialAd::load(const AdRequest& request) {
  // One fill serves one show. As a second load cannot start while one is pending, no generation
  // number is needed here.
  if (destroyed_ || loading_ || loaded_) return;
  request_ = request;
  loading_ = true;
  hub().after(hub().settings().load_seconds, [self = engine::Ref<InterstitialAd>(this)] {
    if (!self) return;
    // Cleared before the events go out, so that a failure handler can start the next load at once.
    self->loading_ = false;
    if (auto failure = load_failure(self->unit_id_)) {
      self->on_failed_to_load.emit(*failure);
      return;
    }
    self->loaded_ = true;
    self->on_loaded.emit();
  });
}

bool InterstitialAd::show() {
  if (!is_loaded() || hub().card_up()) return false;
  detail::CardSpec spec;
  spec.view.kind = AdKind::Interstitial;
  spec.view.source = unit_id_;
  spec.view.duration = hub().settings().interstitial_seconds;
  spec.view.test = is_test(unit_id_, request_);
  spec.view.background = background_of(request_);
  spec.close_after = hub().settings().close_after_seconds;
  // The show belongs to the screen: it runs its course, and its events reach
  // the handlers that are still there, even if this object is replaced.
  spec.on_end = [closed = on_closed](detail::CardEnd) mutable { closed.emit(); };
  // If the hub refuses the card, loaded_ stays set and the ad can be shown later.
  if (!hub().open_card(std::move(spec))) return false;
  loaded_ = false;
  hub().after(0.0, [opening = on_opening]() mutable { opening.emit(); });
  return true;
}

void InterstitialAd::destroy() {
  if (destroyed_) return;
  destroyed_ = true;
  loaded_ = false;
  loading_ = false;
  expire();
}

// --- rewarded video -------------------------------------------------------

RewardBasedVideoAd& RewardBasedVideoAd::instance() {
  static RewardBasedVideoAd ad;
  return ad;
}

void RewardBasedVideoAd::load(const AdRequest& request, const std::string& unit_id) {
  if (loading_ || loaded_) return;
  unit_id_ = unit_id;
  request_ = request;
  loading_ = true;
  ++loads_started_;
  const int generation = generation_;
  // Capturing this is fine because the single instance is a function-local static; what can change
  // is its generation, which clear() raises.
  hub().after(hub().settings().load_seconds, [this, generation] {
    if (generation_ != generation) return;  // cleared meanwhile
    loading_ = false;
    if (auto failure = load_failure(unit_id_)) {
      on_failed_to_load.emit(*failure);
      return;
    }
    loaded_ = true;
    on_loaded.emit();
  });
}

bool RewardBasedVideoAd::show() {
  if (!loaded_ || hub().card_up()) return false;
  detail::CardSpec spec;
  spec.view.kind = AdKind::RewardedVideo;
  spec.view.source = unit_id_;
  spec.view.duration = hub().settings().video_seconds;
  spec.view.rewarded = true;
  spec.view.test = is_test(unit_id_, request_);
  spec.view.background = background_of(request_);
  spec.close_after = hub().settings().close_after_seconds;
  const int generation = generation_;
  // Fixed when the show starts, so later changes to the settings do not alter what this video
  // pays.
  const Reward reward{hub().settings().reward_type, hub().settings().reward_amount};
  // The reward hangs on playing through and not on closing, so the two events arrive separately.
  // After a clear() neither is emitted.
  spec.on_played_through = [this, generation, reward] {
    if (generation_ == generation) on_rewarded.emit(reward);
  };
  spec.on_end = [this, generation](detail::CardEnd) {
    if (generation_ == generation) on_closed.emit();
  };
  if (!hub().open_card(std::move(spec))) return false;
  // The fill is used up as soon as the card opens, so the next video can be loaded while this one
  // is on screen.
  loaded_ = false;
  hub().after(0.0, [this, generation] {
    if (generation_ != generation) return;
    on_opening.emit();
    on_started.emit();
  });
  return true;
}

void RewardBasedVideoAd::clear() {
  // Raised and never set back: a load begun under generation 4 finds 5 and stops. Returning to an
  // earlier number could let an old callback match again.
  ++generation_;
  unit_id_.clear();
  request_.reset();
  loads_started_ = 0;
  loading_ = false;
  loaded_ = false;
  on_loaded.clear();
  on_failed_to_load.clear();
  on_opening.clear();
  on_started.clear();
  on_rewarded.clear();
  on_closed.clear();
  on_left_application.clear();
}

namespace detail {
void reset_display_service() {
  // The state is replaced by a fresh value, while the shared video object stays in place and is
  // emptied, so references to it remain valid.
  state() = DisplayState{};
  RewardBasedVideoAd::instance().clear();
}
}  // namespace detail

}  // namespace adservices
