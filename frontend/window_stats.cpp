/*
 * Times the end of each drawn frame, keeps the durations of settled play, and prints them with the
 * start-up times and peak memory as one line. The average and percentiles are worked out from the
 * kept list only when asked for. opened() belongs before the first frame_drawn(), since both move
 * the mark from which the next frame is timed.
 */
#include "frontend/window_stats.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <numeric>
#include <sstream>

namespace frontend {
namespace {

// Milliseconds since this process started (from the kernel's start time).
double process_age_ms() {
  std::ifstream in("/proc/self/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The command name in parentheses may itself hold spaces or ')', so fields are counted from the
  // last ')'.
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return -1.0;
  std::istringstream fields(stat.substr(close + 2));
  std::string f;
  // Field 22 (starttime) is the 20th after the command name.
  for (int i = 0; i < 20 && fields >> f; ++i) {
  }
  const double start_ticks = std::strtod(f.c_str(), nullptr);
  timespec now{};
  // The kernel counts start times from boot, suspend included, as this clock does.
  clock_gettime(CLOCK_BOOTTIME, &now);
  const double now_ms =
      static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
  return now_ms - start_ticks * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

long peak_rss_kb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

}  // namespace

double FrameTimes::fps() const {
  // Dividing by the sum weighs slow frames by their length: 10 ms and 30 ms give 2000 / 40 = 50
  // fps.
  const double total = std::accumulate(ms_.begin(), ms_.end(), 0.0);
  return total > 0.0 ? 1000.0 * static_cast<double>(ms_.size()) / total : 0.0;
}

double FrameTimes::percentile(double p) const {
  if (ms_.empty()) return 0.0;
  std::vector<double> sorted = ms_;
  const auto n = sorted.size();
  // Ranks count from 1: for p = 99 and 50 frames, ceil(49.5) = 50, the slowest.
  const auto rank = static_cast<std::size_t>(
      std::clamp(std::ceil(p / 100.0 * static_cast<double>(n)), 1.0, static_cast<double>(n)));
  std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(rank - 1),
                   sorted.end());
  return sorted[rank - 1];
}

void WindowStats::opened() {
  const auto now = Clock::now();
  open_ms_ = std::chrono::duration<double, std::milli>(now - entered_).count();
  last_frame_ = now;
}

void WindowStats::frame_drawn(int frame, bool playing) {
  const auto now = Clock::now();
  if (frame == 1) {
    first_frame_ms_ = process_age_ms();
    since_open_ms_ = std::chrono::duration<double, std::milli>(now - entered_).count();
  }
  // One frame outside play restarts the warm-up, so measuring resumes at the 31st playing frame in
  // a row.
  playing_run_ = playing ? playing_run_ + 1 : 0;
  if (playing_run_ > kWarmUpFrames)
    play_.add(std::chrono::duration<double, std::milli>(now - last_frame_).count());
  // Moved on for unmeasured frames too, or the first measured one would include the whole warm-up.
  last_frame_ = now;
}

void WindowStats::print(const Run& r) const {
  std::printf(
      "frontend: %d frames drawn (%s), %d of them measured while playing: %.1f fps, frame time "
      "median %.2f ms, 99th percentile %.2f ms; %d game ticks (%.1f s of game logic at 60 Hz); "
      "first frame %.0f ms after process start (%.0f ms after the window code began, %.0f ms of "
      "it opening); %d meshes drawn in %d draw calls last frame; peak memory %.1f MB\n",
      r.frames, r.pacing.c_str(), play_.count(), play_.fps(), play_.median(),
      play_.percentile(99.0), r.ticks, r.ticks * r.tick_seconds, first_frame_ms_, since_open_ms_,
      open_ms_, r.meshes, r.draw_calls, static_cast<double>(peak_rss_kb()) / 1024.0);
  std::fflush(stdout);
}

}  // namespace frontend
