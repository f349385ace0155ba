// libFuzzer entry point for the navigation tile cache's reader; the work is
// in navtile_harness.cpp so that the test suite replays the same checks.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz/navtile_harness.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto verdict =
      fuzz::check_navtile_input(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!verdict.broken.empty()) {
    std::fprintf(stderr, "fuzz_navtile: the tile reader broke a promise:\n%s",
                 verdict.broken.c_str());
    std::abort();
  }
  return 0;
}
