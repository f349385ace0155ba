#pragma once
// What the window reports of a run when asked (--stats): frames drawn and
// ticks run, the frame rate and the median and 99th-percentile frame times of
// the frames drawn while playing (the menu's frames are not what a player
// waits for while driving), how long the first frame took and the peak
// memory.

#include <chrono>
#include <string>
#include <vector>

namespace frontend {

// Frame times in milliseconds and what they add up to.
class FrameTimes {
 public:
  void add(double ms) { ms_.push_back(ms); }
  int count() const { return static_cast<int>(ms_.size()); }
  // Frames per second over the frames added: their count over their sum.
  double fps() const;
  // The nearest-rank percentile (0 < p <= 100): the smallest time that at
  // least p per cent of the frames took no longer than. 0 with no frames.
  double percentile(double p) const;
  double median() const { return percentile(50.0); }

 private:
  std::vector<double> ms_;
};

class WindowStats {
 public:
  using Clock = std::chrono::steady_clock;
  // Frames of play skipped before measuring: a scene's first frames compile
  // shaders, fill caches and settle the camera.
  static constexpr int kWarmUpFrames = 30;

  // Counts from the moment the window code began.
  WindowStats() : entered_(Clock::now()) {}

  // The window is open and about to draw.
  void opened();
  // A frame has been drawn; `frame` counts them from 1. `playing`: the frame
  // showed play (the player's vehicle in the scene, no dialog over it, not
  // paused). A frame's time is from the previous frame's end to its own, so
  // it holds the game's ticks as well as the drawing.
  void frame_drawn(int frame, bool playing);

  const FrameTimes& play_frames() const { return play_; }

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
  Clock::time_point last_frame_ = Clock::now();
  int playing_run_ = 0;  // frames of play in a row so far
  FrameTimes play_;
};

}  // namespace frontend
