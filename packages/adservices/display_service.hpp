#pragma once
// The display service: banners, interstitials and a process-wide rewarded
// video, served locally. A load takes `load_seconds` and fills or fails by
// the settings; every event reaches its handlers later, from the frame loop
// (see hub.hpp). A shown interstitial or video is the full-screen card of
// screen.hpp.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/ref.hpp"
#include "packages/adservices/event.hpp"
#include "packages/adservices/screen.hpp"

namespace adservices {

enum class Gender { Unknown, Male, Female };

struct Date {
  int year = 1970;
  int month = 1;
  int day = 1;
  bool operator==(const Date&) const = default;
};

// What a load asks for: targeting and test devices.
struct AdRequest {
  std::vector<std::string> test_devices;
  std::vector<std::string> keywords;
  Gender gender = Gender::Unknown;
  std::optional<Date> birthday;
  // Unset: the app said nothing about child-directed treatment.
  std::optional<bool> tag_for_child_directed_treatment;
  std::map<std::string, std::string> extras;

  // Asked from the simulator (this service never runs on a phone), so the
  // ads it serves are marked as test ads.
  bool lists_simulator() const;
};

struct Reward {
  std::string type;
  double amount = 0.0;
};

// Load failure messages.
inline constexpr const char* kNoFill = "No fill";
inline constexpr const char* kInvalidUnitId = "Invalid ad unit id";

class DisplayService {
 public:
  // A second call re-initialises with the new id; loads do not wait for it.
  static void initialize(const std::string& app_id);
  static bool initialized();
  static const std::string& app_id();
  static int initialize_calls();
  // Whether the app is paused while it is in the background on iOS.
  static void set_ios_app_pause_on_background(bool pause);
  static bool ios_app_pause_on_background();

  // The full-screen card of either service and its close control.
  static std::optional<AdCard> showing() { return adservices::showing(); }
  static bool close() { return close_ad(); }
};

// A banner. Once loaded it is shown (unless hidden) until destroyed.
class BannerView : public engine::Lifetime {
 public:
  BannerView(std::string unit_id, AdSize size, AdPosition position);

  Event<> on_loaded;
  Event<const std::string&> on_failed_to_load;
  Event<> on_opening;
  Event<> on_closed;
  Event<> on_left_application;

  void load(const AdRequest& request);
  void show() { hidden_ = false; }
  void hide() { hidden_ = true; }
  // The banner leaves the screen; pending events are dropped.
  void destroy();
  // The player taps the banner: it opens its landing page outside the app.
  void click();

  bool is_destroyed() const { return destroyed_; }
  bool loaded() const { return loaded_; }
  bool visible() const { return loaded_ && !hidden_ && !destroyed_; }
  const std::string& unit_id() const { return unit_id_; }
  AdSize size() const { return size_; }
  AdPosition position() const { return position_; }
  const std::optional<AdRequest>& request() const { return request_; }
  BannerState state() const;

 private:
  std::string unit_id_;
  AdSize size_;
  AdPosition position_;
  std::optional<AdRequest> request_;
  int generation_ = 0;
  bool loaded_ = false;
  bool hidden_ = false;
  bool destroyed_ = false;
};

// An interstitial: loads once and shows once.
class InterstitialAd : public engine::Lifetime {
 public:
  explicit InterstitialAd(std::string unit_id);

  Event<> on_loaded;
  Event<const std::string&> on_failed_to_load;
  Event<> on_opening;
  Event<> on_closed;
  Event<> on_left_application;

  void load(const AdRequest& request);
  bool is_loaded() const { return loaded_ && !destroyed_; }
  // False when not loaded or another card is up.
  bool show();
  void destroy();

  bool is_destroyed() const { return destroyed_; }
  bool is_loading() const { return loading_; }
  const std::string& unit_id() const { return unit_id_; }
  const std::optional<AdRequest>& request() const { return request_; }

 private:
  std::string unit_id_;
  std::optional<AdRequest> request_;
  bool loading_ = false;
  bool loaded_ = false;
  bool destroyed_ = false;
};

// The service's one rewarded-video object for the whole process.
class RewardBasedVideoAd : public engine::Lifetime {
 public:
  static RewardBasedVideoAd& instance();

  Event<> on_loaded;
  Event<const std::string&> on_failed_to_load;
  Event<> on_opening;
  Event<> on_started;
  Event<const Reward&> on_rewarded;
  Event<> on_closed;
  Event<> on_left_application;

  // A load while one is under way or a video is ready is ignored.
  void load(const AdRequest& request, const std::string& unit_id);
  bool is_loaded() const { return loaded_; }
  bool is_loading() const { return loading_; }
  // False when nothing is loaded or another card is up. Nothing reloads by
  // itself afterwards.
  bool show();

  const std::string& unit_id() const { return unit_id_; }
  int loads_started() const { return loads_started_; }

  // Forgets everything, handlers included (reset()).
  void clear();

 private:
  RewardBasedVideoAd() = default;
  std::string unit_id_;
  std::optional<AdRequest> request_;
  int generation_ = 0;
  int loads_started_ = 0;
  bool loading_ = false;
  bool loaded_ = false;
};

namespace detail {
void reset_display_service();
}

}  // namespace adservices
