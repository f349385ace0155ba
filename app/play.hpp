#pragma once
#include "app/options.hpp"

namespace app {
// play_in_window's answer when this build or this machine has no window.
inline constexpr int kNoWindow = -1;
// Opens the window and plays; kNoWindow (after saying so) when it cannot.
int play_in_window(const Options& options);
// Plays without a window: the automated driver through the chosen levels.
int play_headless(const Options& options);
}  // namespace app
