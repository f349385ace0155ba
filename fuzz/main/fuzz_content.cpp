// libFuzzer entry point for the content loader and validator; the work is in
// content_harness.cpp so that the test suite replays the same checks.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz/content_harness.hpp"

namespace {
const fuzz::BaseContent* base = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static const fuzz::BaseContent content = fuzz::read_base_content(content::default_content_dir());
  if (!content.error.empty()) {
    std::fprintf(stderr, "fuzz_content: %s (set KERBSIDE_CONTENT)\n", content.error.c_str());
    std::exit(2);
  }
  base = &content;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto verdict =
      fuzz::check_content_input(std::string_view(reinterpret_cast<const char*>(data), size), *base);
  if (!verdict.broken.empty()) {
    std::fprintf(stderr, "fuzz_content: the loader broke a promise:\n%s", verdict.broken.c_str());
    std::abort();
  }
  // Inputs that name no content file are not worth keeping.
  return verdict.ran ? 0 : -1;
}
