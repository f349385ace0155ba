#pragma once
// Loading and checking the content directory:
//   city.json, buses.json, stops.json, levels/level01.json .. level15.json
// Every problem found is returned, each naming its file, JSON path and what
// is wrong; the content is usable only when there are none.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "game/content/content.hpp"
#include "game/content/errors.hpp"

namespace content {

// Content files are small (the largest a few tens of kB): anything larger
// than this is not a content file, and is refused before it is read.
inline constexpr std::size_t kMaxContentFileBytes = 4u << 20;

class FileSource {
 public:
  virtual ~FileSource() = default;
  // The text of a file given relative to the content directory; nullopt with
  // the reason in `fault` ("file not found", "is a directory, not a file")
  // when it cannot be had.
  virtual std::optional<std::string> read(const std::string& relative,
                                          std::string* fault) const = 0;
  std::optional<std::string> read(const std::string& relative) const {
    return read(relative, nullptr);
  }
};

// Reads only regular files of at most kMaxContentFileBytes: a FIFO, a device
// or a directory standing in for a content file is named as such, never
// waited on or read without end.
class DirectorySource : public FileSource {
 public:
  explicit DirectorySource(std::filesystem::path dir) : dir_(std::move(dir)) {}
  using FileSource::read;
  std::optional<std::string> read(const std::string& relative, std::string* fault) const override;

 private:
  std::filesystem::path dir_;
};

class MemorySource : public FileSource {
 public:
  std::map<std::string, std::string> files;
  using FileSource::read;
  std::optional<std::string> read(const std::string& relative, std::string* fault) const override;
};

struct LoadResult {
  Content content;
  Errors errors;
  bool ok() const { return errors.empty(); }
};

inline constexpr const char* kCityFile = "city.json";
inline constexpr const char* kBusesFile = "buses.json";
inline constexpr const char* kStopsFile = "stops.json";
// "levels/level01.json" for index 0.
std::string level_file(int index);

LoadResult load_content(const FileSource& files);
LoadResult load_content_dir(const std::filesystem::path& dir);

// One file each, for tests and the fuzzer. They check what a single file can
// tell; load_content adds the checks across files (validate below).
void parse_city(std::string_view text, City& out, Errors& errors);
void parse_buses(std::string_view text, std::vector<Bus>& out, Errors& errors);
void parse_stops(std::string_view text, std::vector<StopTemplate>& out, Errors& errors);
void parse_level(std::string_view text, const std::string& file, int index, Level& out,
                 Errors& errors);

// The checks that need several files: templates named by levels, seats for
// every route, stops on the roads, passengers' stops against the route.
void validate(const Content& content, Errors& errors);

// Where the content directory is: $KERBSIDE_CONTENT, then content/ next to
// or above the program, then the source tree the program was built from.
std::filesystem::path default_content_dir(const std::filesystem::path& program = {});

}  // namespace content
