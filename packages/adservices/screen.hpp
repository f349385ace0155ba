#pragma once
// What the front end draws of the advertising services: at most one
// full-screen ad card (with a countdown and, once allowed, a close control)
// and the visible banners. Plain state, read every frame; the close control
// calls close_ad().

#include <optional>
#include <string>
#include <vector>

namespace adservices {

enum class AdKind {
  Interstitial,   // display service
  RewardedVideo,  // display service's rewarded video
  Video,          // video service, any placement
};

struct AdCard {
  AdKind kind = AdKind::Interstitial;
  // The unit id (display service) or placement (video service).
  std::string source;
  // Seconds until the ad has played through; 0 once it has.
  double seconds_left = 0.0;
  double duration = 0.0;
  // The close control is shown.
  bool closable = false;
  // Playing it through earns a reward.
  bool rewarded = false;
  // A test ad (sample ids, a test device, or a service in test mode).
  bool test = false;
  // Background colour the request asked for, "RRGGBB", or empty.
  std::string background;
};

enum class AdPosition { Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center };

struct AdSize {
  int width = 320;
  int height = 50;
  static constexpr AdSize banner() { return {320, 50}; }
  bool operator==(const AdSize&) const = default;
};

struct BannerState {
  std::string unit_id;
  AdSize size;
  AdPosition position = AdPosition::Top;
  bool test = false;
};

// The card on screen, if any.
std::optional<AdCard> showing();
// The card's close control. Ignored (false) while the control is not shown.
// Closing a video before it has played through skips it.
bool close_ad();
// Loaded, shown banners, oldest first.
std::vector<BannerState> banners();

}  // namespace adservices
