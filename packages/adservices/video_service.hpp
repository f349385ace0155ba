#pragma once
// The video service: full-screen videos by named placement, served locally.
// After initialisation every placement of the settings loads on its own,
// tries again `retry_seconds` after a load that did not fill, and reloads
// after each show. A show's result (finished, skipped, failed) reaches its
// callback later, from the frame loop (see hub.hpp).

#include <functional>
#include <memory>
#include <string>

namespace adservices {

enum class ShowResult { Failed, Skipped, Finished };

struct ShowOptions {
  std::function<void(ShowResult)> result_callback;
  // When set, the callback is dropped once this owner has gone.
  std::weak_ptr<const void> owner;
  bool owned = false;
};

class VideoService {
 public:
  // A call after the first is ignored. An empty game id never initialises.
  static void initialize(const std::string& game_id, bool test_mode);
  // True from the first initialize() on.
  static bool is_initialized();
  static const std::string& game_id();
  static bool test_mode();
  static int initialize_calls();

  static const std::string& default_placement();
  // A video of the placement has loaded and no other ad is on screen.
  static bool is_ready();
  static bool is_ready(const std::string& placement);

  // Showing a placement that is not ready reports Failed.
  static void show();
  static void show(const std::string& placement);
  static void show(const std::string& placement, ShowOptions options);
};

namespace detail {
void reset_video_service();
}

}  // namespace adservices
