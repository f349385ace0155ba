/*
 * Takes each placement's video through a cycle of loading, ready, on screen and loading again,
 * driven by the hub's timers and cards. One function-local state holds the placements and is
 * shared by the static methods. initialize() must come first, since it fills the placement table
 * and schedules the first loads. Each delayed load step carries the generation it was scheduled
 * under and does nothing if a reset has changed it since.
 */
#include "packages/adservices/video_service.hpp"

#include <map>

#include "adservices_sample_ids.hpp"
#include "packages/adservices/hub.hpp"

namespace adservices {

namespace {

struct Placement {
  bool rewarded = false;
  bool ready = false;
};

struct VideoState {
  bool initialized = false;
  std::string game_id;
  bool test_mode = false;
  int initialize_calls = 0;
  // Bumped by reset(): loads started before it are void.
  int generation = 0;
  std::map<std::string, Placement> placements;
};
VideoState& state() {
  static VideoState s;
  return s;
}

detail::Hub& hub() {
  return detail::Hub::get();
}

// Waits load_seconds, then asks fills(): a yes makes the placement ready, a no schedules another
// start_load after retry_seconds, so it keeps trying until one fills. The placement is looked up
// by name when the timer fires, because a reset may have emptied the map meanwhile.
void start_load(const std::string& name) {
  const int generation = state().generation;
  hub().after(hub().settings().load_seconds, [name, generation] {
    VideoState& s = state();
    if (s.generation != generation) return;
    auto it = s.placements.find(name);
    if (it == s.placements.end()) return;
    if (hub().fills())
      it->second.ready = true;
    else
      hub().after(hub().settings().retry_seconds, [name, generation] {
        if (state().generation == generation) start_load(name);
      });
  });
}

void deliver(ShowOptions options, ShowResult result) {
  if (!options.result_callback) return;
  hub().after(0.0, [options = std::move(options), result] {
    // The owned flag is needed because a weak_ptr that was never set also reports expired.
    if (options.owned && options.owner.expired()) return;
    options.result_callback(result);
  });
}

}  // namespace

void VideoService::initialize(const std::string& game_id, bool test_mode) {
  VideoState& s = state();
  ++s.initialize_calls;
  if (s.initialized) return;
  s.initialized = true;
  s.game_id = game_id;
  s.test_mode = test_mode;
  if (game_id.empty()) return;
  for (const auto& p : hub().settings().placements) s.placements[p.name] = Placement{p.rewarded};
  const int generation = s.generation;
  hub().after(hub().settings().init_seconds, [generation] {
    if (state().generation != generation) return;
    for (const auto& [name, p] : state().placements) start_load(name);
  });
}

bool VideoService::is_initialized() {
  return state().initialized;
}
const std::string& VideoService::game_id() {
  return state().game_id;
}
bool VideoService::test_mode() {
  return state().test_mode;
}
int VideoService::initialize_calls() {
  return state().initialize_calls;
}

const std::string& VideoService::default_placement() {
  static const std::string name = sample::kDefaultPlacement;
  return name;
}

bool VideoService::is_ready() {
  return is_ready(default_placement());
}

bool VideoService::is_ready(const std::string& placement) {
  const VideoState& s = state();
  auto it = s.placements.find(placement);
  // An open card makes every placement unready here, though its own ready flag may stay set.
  return it != s.placements.end() && it->second.ready && !hub().card_up();
}

void VideoService::show() {
  show(default_placement(), {});
}
void VideoService::show(const std::string& placement) {
  show(placement, {});
}

void VideoService::show(const std::string& placement, ShowOptions options) {
  if (!is_ready(placement)) {
    deliver(std::move(options), ShowResult::Failed);
    return;
  }
  Placement& p = state().placements[placement];
  detail::CardSpec spec;
  spec.view.kind = AdKind::Video;
  spec.view.source = placement;
  spec.view.duration = hub().settings().video_seconds;
  spec.view.rewarded = p.rewarded;
  spec.view.test = state().test_mode;
  spec.close_after = hub().settings().close_after_seconds;
  const int generation = state().generation;
  // The options are captured by copy, so the original is still whole for deliver() if the card
  // does not open.
  spec.on_end = [placement, options, generation](detail::CardEnd end) {
    if (state().generation != generation) return;
    const ShowResult result = end == detail::CardEnd::Finished  ? ShowResult::Finished
                              : end == detail::CardEnd::Skipped ? ShowResult::Skipped
                                                                : ShowResult::Failed;
    if (options.result_callback && !(options.owned && options.owner.expired()))
      options.result_callback(result);
    // The next video of the placement starts loading at once.
    start_load(placement);
  };
  if (!hub().open_card(std::move(spec))) {
    deliver(std::move(options), ShowResult::Failed);
    return;
  }
  // Cleared only once the card is open, so a refused card keeps the loaded video for a later show.
  p.ready = false;
}

namespace detail {
void reset_video_service() {
  // The count survives the wipe: back at 0, a timer scheduled under generation 0 would match again
  // and act on the new state.
  const int generation = state().generation + 1;
  state() = VideoState{};
  state().generation = generation;
}
}  // namespace detail

}  // namespace adservices
