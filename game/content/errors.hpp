#pragma once
// A content error names the file, the JSON path inside it and what is wrong:
//   levels/level07.json: /stops/2/placeholder/spots: expected 5 spots, found 3

#include <string>
#include <vector>

namespace content {

struct Error {
  std::string file;     // relative to the content directory
  std::string pointer;  // JSON pointer; empty for the whole file
  std::string message;

  std::string text() const {
    return pointer.empty() ? file + ": " + message : file + ": " + pointer + ": " + message;
  }
};

using Errors = std::vector<Error>;

}  // namespace content
