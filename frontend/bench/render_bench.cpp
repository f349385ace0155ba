// Frame rate, start-up time and peak memory of the game window on a city of
// the game's size: blocks of buildings and trees, a bus driving down the
// main street with the camera behind it, sixty cars in traffic, walkers,
// the HUD and the minimap. Run it under Xvfb with Mesa's software renderer
// (scripts/measure-render does); it prints the window's stats line.
//
//   kerbside_render_bench [--frames N] [--night] [--width W --height H]

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/anim/animator.hpp"
#include "engine/core/render_model.hpp"
#include "engine/core/runtime.hpp"
#include "engine/core/scene_marks.hpp"
#include "engine/ui/ui.hpp"
#include "frontend/window.hpp"
#include "packages/minimap/minimap.hpp"

namespace {

using engine::MeshShape;

// The pavement takes 48 m of each 60 m block and leaves a 12 m street; the city is 480 m square,
// centred on the origin.
constexpr float kBlock = 60.0f;  // one block and its streets
constexpr int kBlocks = 8;       // per side

// Position is local, so with a parent it is an offset from that parent. Size goes to the renderer
// and not to the transform, so a parent's size does not stretch its children. The returned
// reference lets callers add components or hang parts on the object.
engine::GameObject& thing(engine::Scene& s, const std::string& name, glm::vec3 at, MeshShape shape,
                          glm::vec3 size, glm::vec4 color, const std::string& texture = "",
                          engine::GameObject* parent = nullptr) {
  engine::GameObject& o = s.create(name, parent);
  o.set_local_position(at);
  auto& m = o.add_component<engine::MeshRenderer>();
  m.shape = shape;
  m.size = size;
  m.material.color = color;
  m.material.texture = texture;
  return o;
}

// Drives its object round a square loop of streets.
class LoopDriver : public engine::Component {
 public:
  // `half` is half a side of the square, so one lap is 8 * half metres. `offset` is a head start
  // along the lap, which keeps objects that share a loop apart.
  float speed = 10.0f, offset = 0.0f, half = 100.0f;
  glm::vec2 centre{0.0f};
  void Update() override {
    distance_ += speed * static_cast<float>(engine::delta_time());
    // Wraps the distance to one lap, then splits it into a side and a place on it, with t running
    // from -half to half. With half 57, 150 m gives side 1 and t = 150 - 114 - 57 = -21, so the
    // object stands at x 21, z 57.
    const float side = 2.0f * half, d = std::fmod(distance_ + offset, 4.0f * side);
    const int leg = static_cast<int>(d / side);
    const float t = d - static_cast<float>(leg) * side - half;
    glm::vec3 p;
    float yaw = 0.0f;
    // Each side ends at the corner where the next begins, so the position never jumps. The yaw
    // follows the direction of travel: 0 faces +z and 90 faces +x.
    switch (leg) {
      case 0:
        p = {half, 0.8f, t};
        yaw = 0.0f;
        break;
      case 1:
        p = {-t, 0.8f, half};
        yaw = -90.0f;
        break;
      case 2:
        p = {-half, 0.8f, -t};
        yaw = 180.0f;
        break;
      default:
        p = {t, 0.8f, -half};
        yaw = 90.0f;
        break;
    }
    // Replaces whatever position the object was created with. The y of `centre` is used as z,
    // since the loop lies flat on the ground.
    game_object().set_local_position(p + glm::vec3(centre.x, 0.0f, centre.y));
    game_object().set_euler_angles({0.0f, yaw, 0.0f});
  }

 private:
  float distance_ = 0.0f;
};

// The bus: straight down the main street and back; the camera follows.
class BusRun : public engine::Component {
 public:
  engine::Ref<engine::GameObject> camera;
  engine::Ref<engine::Text> clock;
  engine::Ref<engine::Image> fuel;
  void Update() override {
    t_ += static_cast<float>(engine::delta_time());
    // 420 m from end to end, so at 14 m/s one way takes 30 s and the round trip 60 s.
    const float length = kBlock * (kBlocks - 1);
    const float z = std::fmod(t_ * 14.0f, 2.0f * length);
    const bool back = z > length;
    // Folds the second half of the trip back on itself. At t = 40 s, z is 560, past 420, so along
    // = 840 - 560 = 280 and the bus stands at z = 70 in the lane at x = -3.
    const float along = back ? 2.0f * length - z : z;
    game_object().set_local_position({back ? -3.0f : 3.0f, 1.6f, along - length * 0.5f});
    game_object().set_euler_angles({0.0f, back ? 180.0f : 0.0f, 0.0f});
    if (engine::GameObject* c = camera.get()) {
      // Read after the bus has been moved and turned, so the camera follows this frame's pose;
      // taken earlier, it would trail by one frame. The heading flips at each end of the street,
      // and the camera swings to the other side with it.
      const glm::vec3 p = game_object().position();
      c->set_position(p - game_object().forward() * 13.0f + glm::vec3(0, 5.5f, 0));
      c->look_at(p + game_object().forward() * 5.0f + glm::vec3(0, 2.0f, 0));
    }
    if (clock) {
      // Counts down from three minutes and stays at zero afterwards. At t = 75.4 s, 105 s are left
      // and the clock reads 01:45.
      const int left = std::max(0, 180 - static_cast<int>(t_));
      char text[16];
      std::snprintf(text, sizeof text, "%02d:%02d", left / 60, left % 60);
      clock->text = text;
    }
    // Drains from full to empty in a minute, then starts again full: at 45 s a quarter is left.
    if (fuel) fuel->set_fill_amount(1.0f - std::fmod(t_, 60.0f) / 60.0f);
  }

 private:
  float t_ = 0.0f;
};

// Both anchors and the pivot share one point, so the widget does not stretch with its parent and
// `size` is its plain size. `pos` shifts it from that point: {1, 1} with {-20, -90} moves it in
// from the parent's corner.
engine::GameObject& widget(engine::Scene& s, engine::GameObject& parent, const std::string& name,
                           glm::vec2 anchor, glm::vec2 pos, glm::vec2 size) {
  engine::GameObject& o = s.create(name, &parent);
  auto& rt = o.add_component<engine::RectTransform>();
  rt.anchor_min = rt.anchor_max = rt.pivot = anchor;
  rt.anchored_position = pos;
  rt.size_delta = size;
  return o;
}

void build_city(engine::Scene& s, bool night) {
  // Held until the function returns, so every object and component below is made under it.
  auto guard = s.building();
  auto& look = s.render_settings();
  look.fog = true;
  look.fog_start = 80.0f;
  look.fog_end = 320.0f;
  look.night = night;
  const float extent = kBlock * kBlocks;
  // The flat surfaces sit at slightly different heights: ground at -0.05, roads at 0 and 0.005,
  // water at 0.02. Planes at equal height would flicker where they overlap.
  thing(s, "Ground", {0, -0.05f, 0}, MeshShape::Plane, {extent * 2, 1, extent * 2}, glm::vec4(1),
        "grass");
  const glm::vec4 walls[] = {{0.85f, 0.72f, 0.6f, 1},
                             {0.7f, 0.75f, 0.82f, 1},
                             {0.9f, 0.88f, 0.8f, 1},
                             {0.75f, 0.62f, 0.55f, 1}};
  // Running block number, i * 8 + j; it only varies the heights and colours of the buildings, so
  // the city comes out the same on every run.
  int n = 0;
  for (int i = 0; i < kBlocks; ++i) {
    // Centre of column or row i, from -210 to 210. The street lies 30 m below it, so i = 4 puts
    // one on x = 0: the main street that BusRun drives.
    const float c = (static_cast<float>(i) - (kBlocks - 1) * 0.5f) * kBlock;
    thing(s, "RoadNS", {c - kBlock * 0.5f, 0.0f, 0}, MeshShape::Plane, {12, 1, extent},
          glm::vec4(1), "road");
    thing(s, "RoadEW", {0, 0.005f, c - kBlock * 0.5f}, MeshShape::Plane, {extent, 1, 12},
          glm::vec4(1), "road");
    for (int j = 0; j < kBlocks; ++j) {
      const float d = (static_cast<float>(j) - (kBlocks - 1) * 0.5f) * kBlock;
      thing(s, "Pavement", {c, 0.1f, d}, MeshShape::Box, {kBlock - 12, 0.2f, kBlock - 12},
            glm::vec4(1), "sidewalk");
      for (int k = 0; k < 4; ++k) {
        // Heights run from 10 to 35 m in steps of 5: block 1, building 2 gives 13 % 6 = 1, so 15
        // m. The box is centred on its position, hence h * 0.5 to stand it on the ground.
        const float h = 10.0f + static_cast<float>((n * 7 + k * 3) % 6) * 5.0f;
        // k % 2 picks the side in x and k / 2 the side in z, which gives the four corners of the
        // block. The trees use the same scheme further out, between the walls at 19 m and the kerb
        // at 24 m.
        const glm::vec3 at{c + (k % 2 ? 11.0f : -11.0f), h * 0.5f, d + (k / 2 ? 11.0f : -11.0f)};
        thing(s, "Building", at, MeshShape::Box, {16, h, 16}, walls[(n + k) % 4], "building");
      }
      for (int k = 0; k < 4; ++k) {
        engine::GameObject& trunk =
            thing(s, "Tree", {c + (k % 2 ? 22.0f : -22.0f), 1.2f, d + (k / 2 ? 22.0f : -22.0f)},
                  MeshShape::Cylinder, {0.35f, 2.4f, 0.35f}, {0.45f, 0.3f, 0.2f, 1}, "wood");
        thing(s, "Crown", {0, 2.2f, 0}, MeshShape::Sphere, {2.6f, 3.0f, 2.6f},
              {0.3f, 0.6f, 0.25f, 1}, "foliage", &trunk);
      }
      // Puts a lamp at 21 of the 64 blocks, along diagonals. They are lit by day as well, so the
      // light count changes between day and night only by the bus's two headlights.
      if ((i + j) % 3 == 0) {
        engine::GameObject& lamp =
            thing(s, "StreetLamp", {c + 21.0f, 3.0f, d - 24.0f}, MeshShape::Cylinder,
                  {0.15f, 6.0f, 0.15f}, {0.3f, 0.3f, 0.32f, 1});
        auto& l = lamp.add_component<engine::Light>();
        l.range = 18.0f;
        l.intensity = 1.2f;
      }
      ++n;
    }
  }
  thing(s, "Water", {extent * 0.75f, 0.02f, 0}, MeshShape::Plane, {extent * 0.4f, 1, extent},
        {0.6f, 0.8f, 1, 0.85f}, "water");

  // Traffic: sixty cars on loops of streets, each a body and a cabin.
  for (int i = 0; i < 60; ++i) {
    const glm::vec4 paint[] = {{0.8f, 0.1f, 0.1f, 1},
                               {0.1f, 0.3f, 0.8f, 1},
                               {0.9f, 0.9f, 0.9f, 1},
                               {0.15f, 0.15f, 0.15f, 1}};
    engine::GameObject& car =
        thing(s, "TrafficCar", {0, 0.8f, 0}, MeshShape::Box, {1.8f, 0.9f, 4.2f}, paint[i % 4]);
    car.set_tag("TrafficCar");
    thing(s, "Cabin", {0, 0.75f, -0.3f}, MeshShape::Box, {1.6f, 0.6f, 2.2f}, {0.3f, 0.4f, 0.5f, 1},
          "glass", &car);
    auto& drive = car.add_component<LoopDriver>();
    // Gives 57, 117 or 177 m, which keeps the cars 3 m inside the streets at 60, 120 and 180 m
    // from the middle.
    drive.half = kBlock * static_cast<float>(1 + i % 3) - 3.0f;
    // May exceed a lap, as LoopDriver wraps it: car 15 starts at 555 m on a 456 m lap, which is 99
    // m.
    drive.offset = static_cast<float>(i) * 37.0f;
    drive.speed = 8.0f + static_cast<float>(i % 5);
  }
  // Walkers on the pavements.
  for (int i = 0; i < 20; ++i) {
    engine::GameObject& w = s.create("Walker");
    thing(s, "Body", {0, 0.75f, 0}, MeshShape::Capsule, {0.5f, 1.25f, 0.35f}, {0.2f, 0.4f, 0.7f, 1},
          "", &w);
    thing(s, "Head", {0, 1.55f, 0}, MeshShape::Sphere, glm::vec3(0.26f), {0.86f, 0.7f, 0.58f, 1},
          "", &w);
    w.add_component<engine::Animator>().set_bool("Walk", true);
    auto& drive = w.add_component<LoopDriver>();
    // A loop 44 m a side, 176 m round, takes a walker about 126 s.
    drive.half = kBlock * 0.5f - 8.0f;
    drive.offset = static_cast<float>(i) * 11.0f;
    drive.speed = 1.4f;
    drive.centre = {static_cast<float>(i % 4 - 2) * kBlock + kBlock * 0.5f,
                    static_cast<float>(i / 4 - 2) * kBlock};
  }

  // The bus, its camera and the HUD.
  engine::GameObject& bus =
      thing(s, "Bus", {3, 1.6f, 0}, MeshShape::Box, {2.5f, 2.6f, 11}, {0.95f, 0.75f, 0.1f, 1});
  bus.set_tag("Bus");
  bus.add_component<engine::PlayerVehicleMark>();
  // Slightly wider than the body, 2.55 m against 2.5 m, so the glass stands out 2.5 cm on both
  // sides instead of being hidden inside it.
  thing(s, "Windows", {0, 0.55f, 0.2f}, MeshShape::Box, {2.55f, 0.9f, 9.6f}, {0.3f, 0.45f, 0.6f, 1},
        "glass", &bus);
  // Groups both lamps under one object, so a single set_active() below switches the lamps and
  // their lights together.
  engine::GameObject& lights = s.create("HeadLights", &bus);
  for (float x : {-0.9f, 0.9f}) {
    engine::GameObject& lamp = thing(s, "Lamp", {x, -0.6f, 5.55f}, MeshShape::Box,
                                     {0.4f, 0.25f, 0.1f}, {1, 1, 0.85f, 1}, "", &lights);
    lamp.get_component<engine::MeshRenderer>()->material.emissive = 1.0f;
    auto& l = lamp.add_component<engine::Light>();
    l.spot_angle = 50.0f;
    l.range = 40.0f;
    l.intensity = 2.0f;
  }
  lights.set_active(night);
  engine::GameObject& cam = s.create("Main Camera");
  auto& camera = cam.add_component<engine::Camera>();
  camera.is_main = true;
  // Just past the fog's end at 320 m, so things fade into the fog before the far plane cuts them
  // off.
  camera.far_clip = 350.0f;
  // The reference is filled in while the HUD is built below, so it relies on the component staying
  // in place as others are added.
  auto& run = bus.add_component<BusRun>();
  run.camera = &cam;

  engine::GameObject& hud = s.create("HUD");
  hud.add_component<engine::Canvas>();
  hud.add_component<engine::RectTransform>().stretch();
  engine::GameObject& clock = widget(s, hud, "Clock", {0, 1}, {20, -20}, {190, 64});
  clock.add_component<engine::Image>().color = {0, 0, 0, 0.45f};
  clock.get_component<engine::Image>()->sprite = "panel";
  engine::GameObject& clock_text = widget(s, clock, "MissionTime", {0.5f, 0.5f}, {0, 0}, {190, 64});
  run.clock = &clock_text.add_component<engine::Text>();
  run.clock->font_size = 40.0f;
  engine::GameObject& bar = widget(s, hud, "FuelBar", {0, 1}, {70, -110}, {260, 34});
  auto& fill = bar.add_component<engine::Image>();
  fill.sprite = "bar";
  fill.color = {0.95f, 0.8f, 0.2f, 1};
  // Horizontal fill is what lets the fill amount set by BusRun shorten the bar.
  fill.fill = engine::Image::Fill::Horizontal;
  run.fuel = &fill;
  // The names here are plain character pointers, so they are turned into std::string before being
  // joined or compared; == on the pointers would compare addresses.
  for (auto [name, x] : {std::pair{"HeadLights", -240.0f}, std::pair{"Pause", -20.0f}}) {
    engine::GameObject& b = widget(s, hud, name, {1, 1}, {x, -90}, {90, 90});
    b.add_component<engine::Image>().sprite = "button";
    b.add_component<engine::Button>();
    widget(s, b, std::string(name) + "Icon", {0.5f, 0.5f}, {0, 0}, {56, 56})
        .add_component<engine::Image>()
        .sprite = std::string(name) == "Pause" ? "pause" : "headlight";
  }
  engine::GameObject& map = widget(s, hud, "Minimap", {0, 0}, {20, 20}, {230, 230});
  map.add_component<engine::Image>().sprite = "circle";
  auto& controller = map.add_component<minimap::MapCanvasController>();
  controller.map_size = {230, 230};
  controller.view_radius = 140.0f;
  controller.player_transform = &bus;
  for (int i = 0; i < 6; ++i) {
    engine::GameObject& stop = s.create("Stop");
    // Stands 9 m from the middle of the main street, past its 6 m edge and so on the pavement. A
    // stop has no mesh and is there for its map marker.
    stop.set_local_position({9.0f, 0, static_cast<float>(i - 3) * kBlock});
    stop.add_component<minimap::MapMarker>().icon = "bus";
  }
}

}  // namespace

int main(int argc, char** argv) {
  frontend::WindowOptions o;
  bool night = false;
  o.frames = 1200;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // A flag that needs a value but comes last fails this test and ends up at the usage text with
    // exit code 2. A value that is no number becomes 0 through atoi and is passed on.
    if (a == "--frames" && i + 1 < argc)
      o.frames = std::atoi(argv[++i]);
    else if (a == "--night")
      night = true;
    else if (a == "--width" && i + 1 < argc)
      o.width = std::atoi(argv[++i]);
    else if (a == "--height" && i + 1 < argc)
      o.height = std::atoi(argv[++i]);
    else if (a == "--screenshot" && i + 1 < argc)
      o.screenshot = argv[++i];
    else {
      std::fprintf(stderr,
                   "usage: %s [--frames N] [--night] [--width W --height H] [--screenshot FILE]\n",
                   argv[0]);
      return 2;
    }
  }
  engine::Runtime runtime;
  runtime.log().set_echo(false);
  // Only registers the builder; `night` is copied in because the city is built later, when the
  // scene loads.
  runtime.register_scene("City", [night](engine::Scene& s) { build_city(s, night); });
  // A plain pointer, so the runtime has to live until run_window() returns.
  o.runtime = &runtime;
  o.first_scene = "City";
  o.vsync = false;  // measure what the renderer can do, not the display's rate
  o.stats = true;
  // For a screenshot each frame advances the game by the same 1/60 s, so a given frame shows the
  // same moment on a slow or a fast machine: 1200 frames are 20 s.
  if (!o.screenshot.empty()) o.fixed_step = 1.0 / 60.0;
  const int code = frontend::run_window(o);
  if (code == frontend::kNoDisplay) std::fprintf(stderr, "kerbside_render_bench: no display\n");
  return code;
}
