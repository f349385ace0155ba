#pragma once
// What every way of playing shares: the session the command line asks for,
// and the rule that a run whose progress could not be saved fails.

#include <string>

#include "app/options.hpp"
#include "game/scenes/session.hpp"

namespace app {

// Whether a file can be written at `path`, leaving nothing behind; when not,
// `why` holds the system's reason.
bool can_write(const std::string& path, std::string* why);

// The session for these options; `window` for a run in the game window.
scenes::SessionOptions session_options(const Options& o, bool window);

// A run that ends with progress the store could not take says so and fails,
// whatever else it reports.
int with_progress_saved(scenes::Session& session, int rc);

}  // namespace app
