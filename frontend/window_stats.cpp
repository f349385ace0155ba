#include "frontend/window_stats.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>

namespace frontend {
namespace {

// Milliseconds since this process started (from the kernel's start time).
double process_age_ms() {
  std::ifstream in("/proc/self/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return -1.0;
  std::istringstream fields(stat.substr(close + 2));
  std::string f;
  // Field 22 (starttime) is the 20th after the command name.
  for (int i = 0; i < 20 && fields >> f; ++i) {
  }
  const double start_ticks = std::strtod(f.c_str(), nullptr);
  timespec now{};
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

void WindowStats::opened() {
  const auto now = Clock::now();
  open_ms_ = std::chrono::duration<double, std::milli>(now - entered_).count();
  measure_from_ = now;
}

void WindowStats::frame_drawn(int frame) {
  if (frame == 1) {
    first_frame_ms_ = process_age_ms();
    since_open_ms_ = std::chrono::duration<double, std::milli>(Clock::now() - entered_).count();
  }
  if (frame == 30) measure_from_ = Clock::now();
  if (frame > 30) ++measured_frames_;
}

void WindowStats::print(const Run& r) const {
  const double secs = std::chrono::duration<double>(Clock::now() - measure_from_).count();
  std::printf(
      "frontend: %d frames drawn (%s), %.1f fps after warm-up; %d game ticks (%.1f s of game "
      "logic at 60 Hz); first frame %.0f ms after process start (%.0f ms after the window code "
      "began, %.0f ms of it opening); %d meshes drawn in %d draw calls last frame; peak memory "
      "%.1f MB\n",
      r.frames, r.pacing.c_str(), measured_frames_ > 0 && secs > 0 ? measured_frames_ / secs : 0.0,
      r.ticks, r.ticks * r.tick_seconds, first_frame_ms_, since_open_ms_, open_ms_, r.meshes,
      r.draw_calls, static_cast<double>(peak_rss_kb()) / 1024.0);
  std::fflush(stdout);
}

}  // namespace frontend
