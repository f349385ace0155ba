#pragma once
// One fuzz input for the navigation tile cache's reader, and the promises
// checked on it. The input is tried twice: as a cache file exactly as read
// from disk, and as the tile data inside a file whose header and checksum
// are right (so that the fuzzer gets past the checksum to the tile's own
// checks). Whatever the reader accepts is handed to Detour, with a copy on
// the neighbouring tile so that the links between tiles are built too, and
// queried as the game queries it: a crash or a sanitizer report there is a promise broken.

#include <string>
#include <string_view>

namespace fuzz {

struct NavTileVerdict {
  bool file_accepted = false;  // the input as a cache file
  bool tile_accepted = false;  // the input as tile data in a sound file
  // Empty when every promise held; otherwise what was broken.
  std::string broken;
};

NavTileVerdict check_navtile_input(std::string_view data);

}  // namespace fuzz
