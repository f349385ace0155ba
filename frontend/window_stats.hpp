#pragma once
// What the window reports of a run when asked (--stats): frames drawn and
// ticks run, the frame rate after a warm-up, how long the first frame took
// and the peak memory.

#include <chrono>
#include <string>

namespace frontend {

class WindowStats {
 public:
  using Clock = std::chrono::steady_clock;

  // Counts from the moment the window code began.
  WindowStats() : entered_(Clock::now()) {}

  // The window is open and about to draw.
  void opened();
  // A frame has been drawn; `frame` counts them from 1.
  void frame_drawn(int frame);

  struct Run {
    int frames = 0;
    std::string pacing;  // "vsync", "capped at 60 Hz", "uncapped"
    int ticks = 0;
    double tick_seconds = 0.0;
    int meshes = 0;
    int draw_calls = 0;
  };
  // One line on standard output.
  void print(const Run& run) const;

 private:
  Clock::time_point entered_;
  double open_ms_ = 0.0;
  double first_frame_ms_ = -1.0, since_open_ms_ = -1.0;
  Clock::time_point measure_from_ = Clock::now();
  int measured_frames_ = 0;
};

}  // namespace frontend
