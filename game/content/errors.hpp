#pragma once
// A content error names the file, the JSON path inside it and what is wrong:
//   levels/level07.json: /stops/2/placeholder/spots: expected 5 spots, found 3

#include <string>
#include <string_view>
#include <vector>

namespace content {

// The text with every byte that is not part of valid UTF-8, and every control
// character, written as \xNN: an error quotes the content it is about, and a
// broken or hostile file must not put raw bytes on the player's terminal.
std::string printable(std::string_view text);

struct Error {
  std::string file;     // relative to the content directory
  std::string pointer;  // JSON pointer; empty for the whole file
  std::string message;

  std::string text() const {
    return printable(pointer.empty() ? file + ": " + message
                                     : file + ": " + pointer + ": " + message);
  }
};

using Errors = std::vector<Error>;

}  // namespace content
