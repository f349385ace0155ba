#pragma once
// One fuzz input for the content loader, and the promises checked on it.
//
// An input is a content file's name on the first line ("city.json",
// "levels/level07.json"), then that file's text. The file replaces its
// namesake in the real content and the whole set is loaded and validated,
// so both the one-file parsers and the cross-file checks see the mutation.
// Inputs stay readable, and a seed is just a real file with a header line.

#include <optional>
#include <string>
#include <string_view>

#include "game/content/loader.hpp"

namespace fuzz {

struct ContentInput {
  std::string file;
  std::string text;
};

// nullopt when the first line does not name a content file.
std::optional<ContentInput> split_content_input(std::string_view data);

// The real content directory, as text and parsed once: an input only
// re-parses the file it replaces (the fuzzer runs many times faster so).
// `error` says what is missing or wrong; the rest is then empty.
struct BaseContent {
  content::MemorySource files;
  content::Content parsed;
  std::string error;
};
BaseContent read_base_content(const std::filesystem::path& dir);

struct ContentVerdict {
  bool ran = false;       // the input named a content file
  bool accepted = false;  // the loader found nothing wrong
  std::string errors;     // what it found, one error a line
  // Empty when every promise held; otherwise what was broken. The fuzzer
  // treats a non-empty text as a crash.
  std::string broken;
};

ContentVerdict check_content_input(std::string_view data, const BaseContent& base);

// The same load through content::load_content, as the game does it, for
// checking that the shortcut above stays true to it.
content::LoadResult load_like_the_game(const ContentInput& input, const BaseContent& base);

}  // namespace fuzz
