/*
 * Turns one fuzz input into a verdict on the content loader. The input's header line picks a
 * content file, whose text replaces that file's part of a copy of the already parsed base content.
 * Content that the loader accepts is then walked for values the scene builders could not handle,
 * while a refusal only has its error entries checked for form. The base has to be read first and
 * without error, since each check starts from its parsed copy. A second, slower path reloads the
 * whole set from text so that both results can be compared.
 */
#include "fuzz/content_harness.hpp"

#include <cmath>
#include <set>
#include <sstream>

namespace fuzz {
namespace {

// The names an input may put on its header line, and also the list of files read for the base.
// Both uses share this set, so an accepted name has a base file to replace.
std::set<std::string> content_files() {
  std::set<std::string> names{content::kCityFile, content::kBusesFile, content::kStopsFile};
  for (int i = 0; i < content::kLevelCount; ++i) names.insert(content::level_file(i));
  return names;
}

bool finite(const glm::vec2& v) {
  return std::isfinite(v.x) && std::isfinite(v.y);
}
bool finite(const glm::vec3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
bool finite(const content::Pose& p) {
  return finite(p.position) && std::isfinite(p.yaw) && std::isfinite(p.pitch);
}

// What the scene builders may take for granted once the loader said yes.
class Promises {
 public:
  // Keeps a reference, so the content must outlive this object.
  explicit Promises(const content::Content& c) : c_(c) {}

  // Runs every group without stopping at the first failure. The result has one line per broken
  // promise and is empty when all hold.
  std::string check() {
    city();
    buses();
    stops();
    levels();
    return out_.str();
  }

 private:
  void fail(const std::string& what) { out_ << what << "\n"; }

  void city() {
    const auto& city = c_.city;
    if (city.roads.nodes.size() < 2) fail("city accepted with fewer than 2 road nodes");
    if (city.roads.edges.empty()) fail("city accepted without roads");
    if (city.fuel_stations.size() < 2) fail("city accepted with fewer than 2 fuel stations");
    for (const auto& n : city.roads.nodes)
      if (!finite(n.position)) fail("road node " + n.id + " at a non-finite position");
    for (const auto& f : city.fuel_stations)
      if (!finite(f.pose) || !finite(f.volume)) fail("fuel station " + f.name + " not finite");
    for (const auto& w : city.walkers)
      if (!finite(w.pose) || !finite(w.goal)) fail("city walker " + w.name + " not finite");
    for (const auto& m : city.parking_markers)
      if (!finite(m.pose) || !finite(m.size)) fail("parking marker not finite");
    // An area needs max strictly above min on both axes: x from 4 to 4 has no width and fails.
    for (const auto& b : city.blocks)
      for (const auto& h : b.buildings)
        if (!finite(h.area.min) || !finite(h.area.max) || !(h.area.max.x > h.area.min.x) ||
            !(h.area.max.y > h.area.min.y))
          fail("building of block " + b.name + " with a bad area");
  }

  void buses() {
    if (c_.buses.size() != static_cast<std::size_t>(content::kBusCount))
      fail("accepted " + std::to_string(c_.buses.size()) + " buses");
    for (std::size_t i = 0; i < c_.buses.size(); ++i) {
      const auto& b = c_.buses[i];
      // Order matters as well as the name: index 0 must hold KivBus1, index 1 KivBus2 and so on.
      if (b.name != "KivBus" + std::to_string(i + 1))
        fail("bus " + std::to_string(i) + " named " + b.name);
      if (b.seats < 1) fail("bus " + b.name + " without seats");
      if (!finite(b.size)) fail("bus " + b.name + " of non-finite size");
    }
  }

  void stops() {
    for (const char* n : {"StopA", "StopB", "NewStopD", "NewStopE", "NewStopF"})
      if (!c_.find_stop(n)) fail(std::string("stop template ") + n + " missing");
    for (const auto& s : c_.stops) {
      if (!finite(s.volume_center) || !finite(s.volume_size) || !finite(s.camera))
        fail("stop template " + s.name + " not finite");
      for (const auto& bay : s.bays)
        if (!finite(bay)) fail("stop template " + s.name + " with a non-finite bay");
    }
  }

  void levels() {
    if (c_.levels.size() != static_cast<std::size_t>(content::kLevelCount))
      fail("accepted " + std::to_string(c_.levels.size()) + " levels");
    for (const auto& l : c_.levels) {
      const std::string& f = l.file;
      if (l.stops.empty()) {
        fail(f + " accepted without stops");
        // The last_stop check below calls back() on the stops, which is undefined on an empty
        // list, so this level's other checks are skipped.
        continue;
      }
      if (l.last_stop != l.stops.back().instance_name())
        fail(f + " accepted with last_stop " + l.last_stop);
      // The sum counts, not each part: 0 minutes 45 seconds gives 45 and passes, 0 and 0 fails.
      if (l.minutes * 60 + l.seconds <= 0) fail(f + " accepted with no time");
      if (!finite(l.start)) fail(f + " start not finite");
      std::set<std::string> route;
      for (const auto& s : l.stops) {
        if (!c_.find_stop(s.template_name))
          fail(f + " stop of unknown template " + s.template_name);
        // insert reports false when the name is already in the set, which is how a repeated stop
        // shows. The set is new for each level, so two levels may share a stop.
        if (!route.insert(s.instance_name()).second) fail(f + " serves a stop twice");
        if (!finite(s.placeholder)) fail(f + " placeholder not finite");
        for (const auto& spot : s.spots)
          if (!finite(spot)) fail(f + " standing spot not finite");
        // Written as a negated comparison so that NaN fails too, along with zero and negative
        // timers.
        if (!(s.timer > 0.0f)) fail(f + " stop timer not positive");
      }
      if (l.passengers.empty()) fail(f + " accepted without passengers");
      for (const auto& p : l.passengers)
        if (!finite(p.waiting)) fail(f + " passenger " + p.name + " waits at a non-finite place");
      for (const auto& w : l.walkers)
        if (!finite(w.pose) || !finite(w.goal)) fail(f + " walker " + w.name + " not finite");
    }
  }

  const content::Content& c_;
  std::ostringstream out_;
};

}  // namespace

std::optional<ContentInput> split_content_input(std::string_view data) {
  // Built on the first call and kept, as this runs once per fuzz input.
  static const std::set<std::string> names = content_files();
  const auto eol = data.find('\n');
  if (eol == std::string_view::npos) return std::nullopt;
  std::string file(data.substr(0, eol));
  // Lets a header line end in CRLF: "city.json\r" is looked up as "city.json". The text after the
  // header is passed on byte for byte.
  if (!file.empty() && file.back() == '\r') file.pop_back();
  if (!names.count(file)) return std::nullopt;
  return ContentInput{std::move(file), std::string(data.substr(eol + 1))};
}

// Stops at the first file that cannot be read, or at a failed load, and clears the texts gathered
// so far. The parsed content is filled only at the end, so with an error set both are empty.
BaseContent read_base_content(const std::filesystem::path& dir) {
  BaseContent base;
  content::DirectorySource source(dir);
  for (const auto& name : content_files()) {
    auto text = source.read(name);
    if (!text) {
      base.error = (dir / name).string() + ": cannot read the content file";
      base.files.files.clear();
      return base;
    }
    base.files.files[name] = std::move(*text);
  }
  content::LoadResult r = content::load_content(base.files);
  if (!r.ok()) {
    base.error = "the real content does not load: " + r.errors.front().text();
    base.files.files.clear();
    return base;
  }
  base.parsed = std::move(r.content);
  return base;
}

// Works on a copy of the base texts, so one base serves any number of inputs.
content::LoadResult load_like_the_game(const ContentInput& input, const BaseContent& base) {
  content::MemorySource files = base.files;
  files.files[input.file] = input.text;
  return content::load_content(files);
}

namespace {

// load_content with every file but one already parsed: reset what the
// replaced file fills, parse it, and run the cross-file checks when it read
// cleanly.
content::LoadResult load_one_changed(const ContentInput& input, const BaseContent& base) {
  content::LoadResult r;
  r.content = base.parsed;
  content::Content& c = r.content;
  if (input.file == content::kCityFile) {
    c.city = {};
    content::parse_city(input.text, c.city, r.errors);
  } else if (input.file == content::kBusesFile) {
    c.buses.clear();
    content::parse_buses(input.text, c.buses, r.errors);
  } else if (input.file == content::kStopsFile) {
    c.stops.clear();
    content::parse_stops(input.text, c.stops, r.errors);
  } else {
    // Finds the level's index by comparing names, since the parser needs the number as well as the
    // text.
    for (int i = 0; i < content::kLevelCount; ++i) {
      if (input.file != content::level_file(i)) continue;
      // Indexing relies on the base holding kLevelCount parsed levels, so a base with its error
      // set must not get here.
      auto& level = c.levels[static_cast<std::size_t>(i)];
      // The reset also wipes index and file, so both are set again before parsing.
      level = {};
      level.index = i;
      level.file = input.file;
      content::parse_level(input.text, input.file, i, level, r.errors);
    }
  }
  // A parse error is therefore reported alone, without cross-file findings on top of it.
  if (r.errors.empty()) content::validate(c, r.errors);
  return r;
}

}  // namespace

ContentVerdict check_content_input(std::string_view data, const BaseContent& base) {
  ContentVerdict v;
  auto input = split_content_input(data);
  // An input without a known header returns with ran false and nothing broken, so it does not
  // count as a crash.
  if (!input) return v;
  v.ran = true;

  const content::LoadResult r = load_one_changed(*input, base);
  v.accepted = r.ok();

  // Every refusal must point somewhere a person can look.
  static const std::set<std::string> names = content_files();
  std::ostringstream broken;
  for (const auto& e : r.errors) {
    v.errors += e.text() + "\n";
    if (!names.count(e.file)) broken << "error names no content file: " << e.text() << "\n";
    if (e.message.empty()) broken << "error without a message: " << e.text() << "\n";
    if (!e.pointer.empty() && e.pointer.front() != '/')
      broken << "error with a malformed JSON pointer: " << e.text() << "\n";
  }
  // The promises cover accepted content only; refused content may be incomplete.
  if (v.accepted) broken << Promises(r.content).check();
  v.broken = broken.str();
  return v;
}

}  // namespace fuzz
