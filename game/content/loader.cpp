/*
 * Turns the city, bus, stop and level JSON files into one Content value, and collects faults as a
 * list of errors instead of stopping at the first. load_content fetches each text through a
 * FileSource, backed by a directory or by memory, and hands it to the parser for that kind of
 * file. The parsers walk the JSON through JsonView, which remembers the members asked for, so
 * finish() has to come after an object's other reads. A faulty value is reported and its default
 * usually stays, which means the content can be partly filled and the error list decides whether
 * it is usable. validate() runs only when that list is still empty.
 */
#include "game/content/loader.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "game/content/json_view.hpp"

namespace content {

namespace {

// Gives the end of a sentence that begins with the file's name. Both callers have already ruled
// out a regular file, so the last line covers kinds that the tests above do not name.
std::string kind_of(mode_t mode) {
  if (S_ISDIR(mode)) return "is a directory, not a file";
  if (S_ISFIFO(mode)) return "is a FIFO, not a regular file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device, not a regular file";
  if (S_ISSOCK(mode)) return "is a socket, not a regular file";
  return "is not a regular file";
}

// The shift by 20 turns the limit into whole mebibytes: a limit of 4194304 bytes would print as 4.
// When the read loop calls this, the count is what had been read by then, not necessarily the
// file's full size.
std::string too_large(unsigned long long bytes) {
  return "is " + std::to_string(bytes) + " bytes, more than the " +
         std::to_string(kMaxContentFileBytes >> 20) + " MB a content file may be";
}

}  // namespace

// Opens first and then examines the open descriptor, so the file that passes the checks is the
// same one that is read. On failure it returns nullopt and puts the reason in `fault`; an empty
// regular file is a success with an empty string.
std::optional<std::string> DirectorySource::read(const std::string& relative,
                                                 std::string* fault) const {
  // Callers may pass a null `fault` when they do not want the reason.
  auto fail = [fault](std::string why) -> std::optional<std::string> {
    if (fault) *fault = std::move(why);
    return std::nullopt;
  };
  const std::string path = (dir_ / relative).string();
  // Not blocking: a FIFO opened for reading would wait for a writer for ever.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // Saved at once, because the stat() below may overwrite errno before the message is built.
    const int e = errno;
    if (e == ENOENT || e == ENOTDIR) return fail("file not found");
    struct stat st {};
    // Some special files cannot be opened at all, a socket for one, and their errno text would be
    // obscure. Asking stat() for the kind gives a clearer reason.
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return fail(kind_of(st.st_mode));
    return fail(std::string("cannot be read: ") + std::strerror(e));
  }
  // Closes the descriptor on whichever return is taken below.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) return fail(std::string("cannot be read: ") + std::strerror(errno));
  // Needed even though open() succeeded: a directory opens for reading without complaint, and so
  // does a FIFO in non-blocking mode.
  if (!S_ISREG(st.st_mode)) return fail(kind_of(st.st_mode));
  // Refuses an oversized file before the buffer is allocated or anything is read.
  if (static_cast<unsigned long long>(st.st_size) > kMaxContentFileBytes)
    return fail(too_large(static_cast<unsigned long long>(st.st_size)));
  // A byte more than allowed, in case the file grows while it is read.
  std::string text(kMaxContentFileBytes + 1, '\0');
  std::size_t got = 0;
  // read() may deliver less than was asked for, so the loop continues until end of file (0) or a
  // full buffer. A call interrupted by a signal is simply repeated.
  while (got < text.size()) {
    const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(std::string("cannot be read: ") + std::strerror(errno));
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  // True only if the extra byte was filled, which means the file grew after fstat() gave its size.
  if (got > kMaxContentFileBytes) return fail(too_large(got));
  // Cuts off the unused zero bytes, which the JSON parser would otherwise see after the text.
  text.resize(got);
  return text;
}

// Looks up the exact relative name, with no path clean-up, so the keys must be spelt as the loader
// asks for them, such as "levels/level01.json". The size limit of the directory source does not
// apply here.
std::optional<std::string> MemorySource::read(const std::string& relative,
                                              std::string* fault) const {
  auto it = files.find(relative);
  if (it == files.end()) {
    if (fault) *fault = "file not found";
    return std::nullopt;
  }
  return it->second;
}

// Takes a 0-based index while the file names count from 1: index 0 gives level01 and index 14
// gives level15.
std::string level_file(int index) {
  char name[32];
  std::snprintf(name, sizeof name, "levels/level%02d.json", index + 1);
  return name;
}

// Returns the first match, or null when there is none. The pointer goes into the `stops` vector,
// so it is valid only while this Content lives and that vector is not resized.
const StopTemplate* Content::find_stop(const std::string& name) const {
  for (const auto& s : stops)
    if (s.name == name) return &s;
  return nullptr;
}

// Works like find_stop: first match or null, and the pointer must not outlive a change to `buses`.
const Bus* Content::find_bus(const std::string& name) const {
  for (const auto& b : buses)
    if (b.name == name) return &b;
  return nullptr;
}

namespace {

// Upper bound for the fog distances, far beyond the range a city needs.
constexpr float kBig = 100000.0f;

// Ends with finish(), so a caller whose object holds more than a pose must ask for the other
// members first, or they are reported as unknown. Without `with_pitch`, a "pitch" member is itself
// reported as unknown.
void read_pose(const JsonView& obj, Pose& out, bool with_pitch = false) {
  if (!obj.is_object()) return;
  read(obj, "position", out.position);
  read(obj, "yaw", out.yaw, -360.0f, 360.0f);
  if (with_pitch) read(obj, "pitch", out.pitch, -89.0f, 89.0f, false);
  obj.finish();
}

void read_rect(const JsonView& obj, Rect2& out) {
  if (!obj.is_object()) return;
  glm::vec2 lo{0.0f}, hi{0.0f};
  const bool a = read(obj, "min", lo);
  const bool b = read(obj, "max", hi);
  // The corners are compared only when both were read, since a bad one has its own error already.
  // Equal coordinates are refused too, so an accepted rectangle has an area above zero.
  if (a && b && (hi.x <= lo.x || hi.y <= lo.y)) {
    obj.error("\"max\" must be greater than \"min\" on both axes");
    return;
  }
  out = Rect2{lo, hi};
}

// Shared by the city's walkers and those of each level.
void read_walker(const JsonView& w, Walker& out) {
  if (!w.is_object()) return;
  read(w, "name", out.name);
  read(w, "tag", out.tag);
  if (!out.tag.empty() && out.tag != "Pedestrain" && out.tag != "FemalePedestrain")
    w.field("tag").error("must be \"Pedestrain\" or \"FemalePedestrain\", found \"" + out.tag +
                         "\"");
  read_pose(w.field("pose"), out.pose);
  std::string mode = "idle";
  read(w, "mode", mode, false);
  if (mode == "idle") {
    out.mode = WalkMode::Idle;
  } else if (mode == "free" || mode == "destination") {
    // Only the two moving modes ask for a goal, and for them it is required. An idle walker that
    // has one gets it reported as unknown by finish().
    out.mode = mode == "free" ? WalkMode::Free : WalkMode::Destination;
    read(w, "goal", out.goal);
  } else {
    w.field("mode").error("must be \"idle\", \"free\" or \"destination\", found \"" + mode + "\"");
  }
  w.finish();
}

// The livery and body kind, added after the first buses were written: each
// field has a default that follows from the ones those buses have.
void read_bus_livery(const JsonView& lk, BusLook& look) {
  // Sets the default from the older "style" field before "kind" is read: style "coach" gives the
  // coach kind, and any other style gives "city". An explicit "kind" then replaces it.
  look.kind = look.style == "coach" ? "coach" : "city";
  if (read(lk, "kind", look.kind, false)) {
    bool known = false;
    for (const char* k : kBusKinds) known = known || look.kind == k;
    if (!known)
      lk.field("kind").error(
          "must be \"midi\", \"city\", \"long\", \"double_decker\", \"coach\" or "
          "\"electric\", found \"" +
          look.kind + "\"");
  }
  // The derived colours are set first because read_color leaves its target alone when a field is
  // absent. A body of (0.9, 0.2, 0.15) gives a skirt of (0.45, 0.1, 0.075).
  look.roof = look.body;
  look.skirt = look.body * 0.5f;
  look.accent = look.stripe;
  read_color(lk, "roof", look.roof, false);
  read_color(lk, "skirt", look.skirt, false);
  read_color(lk, "accent", look.accent, false);
  if (read(lk, "stripes", look.stripes, false) && look.stripes != "band" &&
      look.stripes != "double" && look.stripes != "sweep" && look.stripes != "none")
    lk.field("stripes").error("must be \"band\", \"double\", \"sweep\" or \"none\", found \"" +
                              look.stripes + "\"");
}

// Reads a required array, calling `each` to fill one default-built T per entry. A missing array or
// one with a wrong count gives an empty vector. An entry that `each` gives up on is still appended
// with its defaults, so positions match those in the file.
template <class T, class F>
std::vector<T> read_list(const JsonView& obj, std::string_view key, std::size_t min_count, F each,
                         std::size_t max_count = SIZE_MAX) {
  std::vector<T> out;
  auto v = obj.field(key);
  if (!v.valid()) return out;
  auto items = v.as_array(min_count, max_count);
  if (!items) return out;
  for (auto& item : *items) {
    T t{};
    each(item, t);
    out.push_back(std::move(t));
  }
  return out;
}

// Asks for at least two nodes and one edge. Whether an edge's ids name existing nodes is not
// looked at here.
void parse_roads(const JsonView& r, Roads& out) {
  if (!r.is_object()) return;
  read(r, "lane_width", out.lane_width, 2.5f, 8.0f);
  read(r, "lanes_per_direction", out.lanes_per_direction, 1, 4);
  read(r, "sidewalk_width", out.sidewalk_width, 1.0f, 10.0f);
  read(r, "speed_limit", out.speed_limit, 3.0f, 40.0f);
  out.nodes = read_list<RoadNode>(r, "nodes", 2, [](const JsonView& n, RoadNode& node) {
    if (!n.is_object()) return;
    read(n, "id", node.id);
    read(n, "position", node.position);
    n.finish();
  });
  // An edge is written as a pair of node ids, such as ["a", "b"], not as an object, so there are
  // no member names for finish() to check.
  out.edges = read_list<RoadEdge>(r, "edges", 1, [](const JsonView& e, RoadEdge& edge) {
    auto ends = e.as_array(2, 2, "node ids");
    if (!ends) return;
    if (auto a = (*ends)[0].as_string()) edge.from = *a;
    if (auto b = (*ends)[1].as_string()) edge.to = *b;
  });
  r.finish();
}

}  // namespace

void parse_city(std::string_view text, City& out, Errors& errors) {
  Report report(kCityFile, errors);
  auto j = parse_json(text, report);
  if (!j) return;
  // The views hold pointers to `j` and `report`, so both must stay alive until the last read in
  // this function.
  JsonView root(&*j, "", &report);
  if (!root.is_object()) return;
  read(root, "name", out.name);
  read_rect(root.field("ground"), out.ground);
  parse_roads(root.field("roads"), out.roads);
  out.blocks = read_list<Block>(root, "blocks", 1, [](const JsonView& b, Block& block) {
    if (!b.is_object()) return;
    read(b, "name", block.name);
    read_rect(b.field("area"), block.area);
    block.buildings = read_list<Building>(b, "buildings", 0, [](const JsonView& h, Building& bd) {
      if (!h.is_object()) return;
      read_rect(h.field("area"), bd.area);
      read(h, "height", bd.height, 2.0f, 200.0f);
      read_color(h, "color", bd.color, false);
      h.finish();
    });
    b.finish();
  });
  out.plazas = read_list<Plaza>(root, "plazas", 0, [](const JsonView& p, Plaza& plaza) {
    if (!p.is_object()) return;
    read(p, "name", plaza.name);
    read_rect(p.field("area"), plaza.area);
    p.finish();
  });
  out.water = read_list<Water>(root, "water", 1, [](const JsonView& w, Water& water) {
    if (!w.is_object()) return;
    read(w, "name", water.name);
    read_rect(w.field("area"), water.area);
    // Compared only when both were read: a missing one is reported already.
    const bool surface = read(w, "surface", water.surface, -50.0f, 0.0f);
    const bool floor = read(w, "floor", water.floor, -100.0f, 0.0f);
    // Equal heights are refused as well, since the basin would have no depth. A surface of -1.5
    // with a floor of -8 passes.
    if (surface && floor && water.floor >= water.surface)
      w.field("floor").error("must lie below \"surface\"");
    w.finish();
  });
  // read_list reports a missing array, so has() is asked first to make this one optional.
  if (root.has("walls"))
    out.walls = read_list<Wall>(root, "walls", 0, [](const JsonView& w, Wall& wall) {
      if (!w.is_object()) return;
      read(w, "from", wall.from);
      read(w, "to", wall.to);
      read(w, "height", wall.height, 0.3f, 10.0f);
      read(w, "thickness", wall.thickness, 0.1f, 5.0f, false);
      if (glm::length(wall.to - wall.from) < 0.5f) w.error("a wall must be at least 0.5 m long");
      w.finish();
    });
  out.fuel_stations =
      read_list<FuelStation>(root, "fuel_stations", 2, [](const JsonView& f, FuelStation& fs) {
        if (!f.is_object()) return;
        read(f, "name", fs.name);
        read_pose(f.field("pose"), fs.pose);
        read(f, "volume", fs.volume, false);
        f.finish();
      });
  out.traffic_lights = read_list<TrafficLightGroup>(
      root, "traffic_lights", 0, [](const JsonView& t, TrafficLightGroup& g) {
        if (!t.is_object()) return;
        read(t, "name", g.name);
        read(t, "node", g.node);
        // The group has eight light sets, numbered 0 to 7. When left out, the cycle starts from
        // set 0.
        read(t, "initial_set", g.initial_set, 0, 7, false);
        t.finish();
      });
  out.walkers = read_list<Walker>(root, "walkers", 0, read_walker);
  out.parking_markers = read_list<ParkingMarker>(
      root, "parking_markers", 0, [](const JsonView& m, ParkingMarker& pm) {
        if (!m.is_object()) return;
        read_pose(m.field("pose"), pm.pose);
        read(m, "size", pm.size, false);
        read(m, "scroll_speed", pm.scroll_speed, -10.0f, 10.0f, false);
        m.finish();
      });
  if (auto sky = root.field("sky_dome"); sky.is_object()) {
    read(sky, "radius", out.sky_dome.radius, 50.0f, 5000.0f);
    read(sky, "speed", out.sky_dome.speed, -1.0f, 1.0f);
    read_color(sky, "color", out.sky_dome.color, false);
    sky.finish();
  }
  if (auto t = root.field("traffic"); t.is_object()) {
    read(t, "cars", out.traffic.cars, 0, 64);
    const bool spawn = read(t, "spawn_radius", out.traffic.spawn_radius, 10.0f, 2000.0f);
    const bool despawn = read(t, "despawn_radius", out.traffic.despawn_radius, 10.0f, 4000.0f);
    // A spawn radius of 120 with a despawn radius of 170 passes, while equal radii do not: a car
    // placed at the spawn distance must not already be at the distance for removal.
    if (spawn && despawn && out.traffic.despawn_radius <= out.traffic.spawn_radius)
      t.field("despawn_radius").error("must be greater than \"spawn_radius\"");
    t.finish();
  }
  // The whole object may be left out, and so may each of its members; the defaults in Look then
  // stay.
  if (auto look = root.field("look", false); look.is_object()) {
    read(look, "fog", out.look.fog, false);
    read_color(look, "fog_color", out.look.fog_color, false);
    read(look, "fog_start", out.look.fog_start, 0.0f, kBig, false);
    read(look, "fog_end", out.look.fog_end, 0.0f, kBig, false);
    look.finish();
  }
  root.finish();
}

void parse_buses(std::string_view text, std::vector<Bus>& out, Errors& errors) {
  Report report(kBusesFile, errors);
  auto j = parse_json(text, report);
  if (!j) return;
  JsonView root(&*j, "", &report);
  if (!root.is_object()) return;
  // The same number is given as minimum and maximum, so the file must list exactly kBusCount
  // buses.
  out = read_list<Bus>(
      root, "buses", kBusCount,
      [](const JsonView& b, Bus& bus) {
        if (!b.is_object()) return;
        read(b, "name", bus.name);
        read(b, "title", bus.title);
        read(b, "price", bus.price, 0, 10000000);
        read(b, "seats", bus.seats, 1, 80);
        read(b, "size", bus.size);
        const glm::vec3& s = bus.size;
        // The vector reader takes no range, so the sides are checked here. If "size" could not be
        // read, the default of 2.5 by 3.1 by 12 m passes and no second error is added.
        if (s.x < 2.0f || s.x > 3.0f || s.y < 2.5f || s.y > 4.5f || s.z < 9.0f || s.z > 18.5f)
          b.field("size").error(
              "width, height and length must lie in 2-3 m, 2.5-4.5 m and 9-18.5 m");
        if (auto d = b.field("driving"); d.is_object()) {
          Driving& v = bus.driving;
          read(d, "mass", v.mass, 2000.0f, 40000.0f);
          read(d, "engine_force", v.engine_force, 1000.0f, 200000.0f);
          read(d, "brake_force", v.brake_force, 10.0f, 100000.0f);
          read(d, "max_steer", v.max_steer, 10.0f, 60.0f);
          read(d, "top_speed", v.top_speed, 5.0f, 60.0f);
          const bool wheelbase = read(d, "wheelbase", v.wheelbase, 3.0f, 12.0f);
          read(d, "track", v.track, 1.5f, 3.0f);
          read(d, "wheel_radius", v.wheel_radius, 0.3f, 0.8f);
          read(d, "suspension_stiffness", v.suspension_stiffness, 5.0f, 200.0f);
          read(d, "friction_slip", v.friction_slip, 0.5f, 20.0f);
          // Needs `size` to have been read already. The range alone is not enough: it allows a
          // wheelbase up to 12 m, while a bus may be as short as 9 m.
          if (wheelbase && v.wheelbase >= bus.size.z)
            d.field("wheelbase").error("must be shorter than the bus");
          d.finish();
        }
        if (auto st = b.field("stats"); st.is_object()) {
          read(st, "speed", bus.stats.speed, 0.0f, 1.0f);
          read(st, "handling", bus.stats.handling, 0.0f, 1.0f);
          read(st, "brakes", bus.stats.brakes, 0.0f, 1.0f);
          st.finish();
        }
        if (auto lk = b.field("look"); lk.is_object()) {
          read_color(lk, "body", bus.look.body);
          read_color(lk, "stripe", bus.look.stripe);
          read_color(lk, "windows", bus.look.windows);
          read(lk, "style", bus.look.style);
          // Must follow the reads of body, stripe and style, from which it derives its defaults,
          // and come before finish(), so that the livery's own fields count as known.
          read_bus_livery(lk, bus.look);
          lk.finish();
        }
        if (auto h = b.field("headlight"); h.is_object()) {
          read_color(h, "color", bus.headlight.color);
          read(h, "range", bus.headlight.range, 1.0f, 200.0f);
          read(h, "intensity", bus.headlight.intensity, 0.0f, 20.0f);
          h.finish();
        }
        read(b, "guide_arrow_height", bus.guide_arrow_height, 2.0f, 10.0f);
        if (auto d = b.field("doors"); d.is_object()) {
          read(d, "count", bus.doors.count, 1, 4);
          read(d, "width", bus.doors.width, 0.6f, 2.0f);
          read(d, "open_seconds", bus.doors.open_seconds, 0.1f, 5.0f);
          read(d, "slide", bus.doors.slide, 0.1f, 2.0f);
          d.finish();
        }
        b.finish();
      },
      kBusCount);
  root.finish();
}

void parse_stops(std::string_view text, std::vector<StopTemplate>& out, Errors& errors) {
  Report report(kStopsFile, errors);
  auto j = parse_json(text, report);
  if (!j) return;
  JsonView root(&*j, "", &report);
  if (!root.is_object()) return;
  out = read_list<StopTemplate>(root, "stops", 1, [](const JsonView& s, StopTemplate& st) {
    if (!s.is_object()) return;
    read(s, "name", st.name);
    if (auto v = s.field("volume"); v.is_object()) {
      read(v, "center", st.volume_center);
      read(v, "size", st.volume_size);
      // One side under the limit is enough to fail, and a negative side is caught by the same
      // test.
      if (glm::any(glm::lessThan(st.volume_size, glm::vec3(0.5f))))
        v.field("size").error("every side must be at least 0.5 m");
      v.finish();
    }
    if (auto sh = s.field("shelter"); sh.is_object()) {
      read(sh, "center", st.shelter_center);
      read(sh, "size", st.shelter_size);
      read_color(sh, "roof_color", st.roof_color, false);
      sh.finish();
    }
    read_rect(s.field("platform"), st.platform);
    // The bays: one per bus, named after the digit that ends the bus's name.
    if (auto bays = s.field("bays"); bays.valid()) {
      if (bays.is_object()) {
        for (int k = 0; k < kBusCount; ++k) {
          // Array index 0 holds "BusPos1" and index 5 holds "BusPos6". The field is asked for as
          // optional so that the error below can name the missing bay; a "BusPos7" would be
          // reported as unknown by finish().
          const std::string name = "BusPos" + std::to_string(k + 1);
          if (auto bay = bays.field(name, false); bay.valid())
            read_pose(bay, st.bays[static_cast<std::size_t>(k)]);
          else
            bays.error("missing bay \"" + name + "\"");
        }
        bays.finish();
      }
    }
    if (auto cam = s.field("CameraPosition"); cam.valid()) {
      // The camera is the one pose read with a pitch, which is optional and stays 0, level, when
      // left out.
      read_pose(cam, st.camera, true);
    }
    s.finish();
  });
  root.finish();
}

// Sets the index and file name before parsing, so even a level with broken JSON can be told apart
// from the others.
void parse_level(std::string_view text, const std::string& file, int index, Level& out,
                 Errors& errors) {
  Report report(file, errors);
  out.index = index;
  out.file = file;
  auto j = parse_json(text, report);
  if (!j) return;
  JsonView root(&*j, "", &report);
  if (!root.is_object()) return;
  read(root, "title", out.title);
  read(root, "objective", out.objective);
  if (auto st = root.field("start"); st.is_object()) {
    read_pose(st, out.start);
  }
  if (auto t = root.field("time"); t.is_object()) {
    read(t, "minutes", out.minutes, 0, 59);
    read(t, "seconds", out.seconds, 0, 59);
    // Each part may be zero on its own, so 0:30 and 2:00 pass and only 0:00 is refused. The ranges
    // above put the longest limit at 59:59.
    if (out.minutes == 0 && out.seconds == 0) t.error("the time limit must not be zero");
    t.finish();
  }
  read(root, "fair", out.fair, 1, 1000000);
  read(root, "last_stop", out.last_stop);
  read(root, "traffic_cars", out.traffic_cars, 0, 64, false);
  read(root, "night", out.night, false);
  read(root, "rain", out.rain, 0.0f, 1.0f, false);
  out.stops = read_list<LevelStop>(root, "stops", 1, [](const JsonView& s, LevelStop& stop) {
    if (!s.is_object()) return;
    read(s, "template", stop.template_name);
    read(s, "timer", stop.timer, 0.5f, 120.0f);
    if (auto ph = s.field("placeholder"); ph.is_object()) {
      // The spots share the placeholder object with its pose, so they are asked for before
      // read_pose(), whose finish() would otherwise report "spots" as unknown.
      if (auto spots = ph.field("spots"); spots.valid()) {
        if (auto items = spots.as_array(kSpotsPerStop, kSpotsPerStop, "spots")) {
          // The array was accepted only with kSpotsPerStop entries, so `k` stays inside
          // `stop.spots`. A spot that is not a vector keeps its zero position.
          for (std::size_t k = 0; k < items->size(); ++k)
            if (auto p = (*items)[k].as_vec3()) stop.spots[k] = *p;
        }
      }
      read_pose(ph, stop.placeholder);
    }
    s.finish();
  });
  out.passengers =
      read_list<Passenger>(root, "passengers", 1, [](const JsonView& p, Passenger& pass) {
        if (!p.is_object()) return;
        read(p, "name", pass.name);
        read(p, "female", pass.female, false);
        if (auto w = p.field("waiting"); w.is_object()) {
          read_pose(w, pass.waiting);
        }
        read(p, "pickStop", pass.pickStop, false);
        read(p, "dropStop", pass.dropStop, false);
        p.finish();
      });
  if (root.has("walkers")) out.walkers = read_list<Walker>(root, "walkers", 0, read_walker);
  root.finish();
}

// Goes on after a file that cannot be read or parsed, so one run shows the problems of all the
// files together. The caller has to look at `errors` before using `content`.
LoadResult load_content(const FileSource& files) {
  LoadResult r;
  auto text_of = [&](const std::string& name) -> std::optional<std::string> {
    // This text stands if a source returns nothing without giving a reason.
    std::string fault = "file not found";
    auto t = files.read(name, &fault);
    if (!t) r.errors.push_back({name, "", fault});
    return t;
  };
  if (auto t = text_of(kCityFile)) parse_city(*t, r.content.city, r.errors);
  if (auto t = text_of(kBusesFile)) parse_buses(*t, r.content.buses, r.errors);
  if (auto t = text_of(kStopsFile)) parse_stops(*t, r.content.stops, r.errors);
  // All slots exist from the start, so levels[i] is level i even when an earlier file failed.
  r.content.levels.resize(kLevelCount);
  for (int i = 0; i < kLevelCount; ++i) {
    const std::string file = level_file(i);
    // Repeated from parse_level because that function is not called when the file cannot be read.
    r.content.levels[static_cast<std::size_t>(i)].index = i;
    r.content.levels[static_cast<std::size_t>(i)].file = file;
    if (auto t = text_of(file))
      parse_level(*t, file, i, r.content.levels[static_cast<std::size_t>(i)], r.errors);
  }
  // Cross-file checks only make sense on files that read cleanly.
  if (r.errors.empty()) validate(r.content, r.errors);
  return r;
}

// Checks the directory first, so a wrong path gives one error instead of one for each of the 18
// files. The error_code form returns false on a failure instead of throwing.
LoadResult load_content_dir(const std::filesystem::path& dir) {
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) {
    LoadResult r;
    r.errors.push_back({dir.string(), "", "not a content directory"});
    return r;
  }
  return load_content(DirectorySource(dir));
}

// Tries the environment variable, then the directories around the executable, then the source
// tree, and last a relative path. The result is not guaranteed to exist; load_content_dir reports
// it if it does not.
std::filesystem::path default_content_dir(const std::filesystem::path& program) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // A directory counts as content when it holds the city file; the other files are not looked for.
  auto good = [&](const fs::path& p) { return fs::is_regular_file(p / kCityFile, ec); };
  // Taken as it is, without the test above, so a mistyped setting shows up as an error instead of
  // being silently replaced by other data. An empty value counts as unset.
  if (const char* env = std::getenv("KERBSIDE_CONTENT"); env && *env) return env;
  if (!program.empty()) {
    // argv[0] is a bare name when the program was found on the PATH: the
    // executable's own link says where it really is.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // Falls back to the given program path where the link cannot be read, as on systems without
    // /proc.
    if (ec || exe.empty()) exe = fs::absolute(program, ec);
    fs::path dir = exe.parent_path();
    // Looks in the executable's own directory and up to three above it. For /opt/k/bin/game these
    // are /opt/k/bin, /opt/k, /opt and /. The count is what ends the climb, as the parent of the
    // root is the root again.
    for (int up = 0; up < 4 && !dir.empty(); ++up) {
      if (good(dir / "content")) return dir / "content";
      if (good(dir / "share/kerbside/content")) return dir / "share/kerbside/content";
      dir = dir.parent_path();
    }
    // An installed program uses its own data or none, never a source tree
    // that happens to be on the machine that built it; only a program still
    // in its build tree falls back to the sources.
    bool in_build_tree = false;
#ifdef KERBSIDE_BINARY_DIR
    // The closing slash keeps a sibling with a longer name from matching: /src/build2/game does
    // not begin with "/src/build/".
    const std::string build = fs::path(KERBSIDE_BINARY_DIR).lexically_normal().string() + "/";
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    in_build_tree = exe.lexically_normal().string().rfind(build, 0) == 0;
#endif
    // Returned even though the loop may have found nothing there, so the error the player sees
    // names the place where installed data belongs: /usr/bin/game leads to a path under
    // /usr/share.
    if (!in_build_tree) return exe.parent_path().parent_path() / "share/kerbside/content";
  }
#ifdef KERBSIDE_SOURCE_DIR
  if (good(fs::path(KERBSIDE_SOURCE_DIR) / "content"))
    return fs::path(KERBSIDE_SOURCE_DIR) / "content";
#endif
  // Relative to the working directory. It is reached when no program path was given, or from a
  // build tree, once the source tree has offered nothing.
  return "content";
}

}  // namespace content
