#pragma once
#include <cstdio>
#include <filesystem>

namespace app {
// Loads and checks a content directory; reports to `out` (success) and
// `err` (one line per error). Returns the process exit code.
int check_content(const std::filesystem::path& dir, std::FILE* out, std::FILE* err);
}  // namespace app
