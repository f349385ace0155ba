// Real frames: the game window renders fixture scenes to a PNG, which the
// tests read back and check region by region. Skipped where no display (not
// even SDL's offscreen one) can be had.
#include <SDL.h>
#include <gtest/gtest.h>
#include <stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "engine/core/runtime.hpp"
#include "engine/core/scene_marks.hpp"
#include "fixture_scenes.hpp"
#include "frontend/controls.hpp"
#include "frontend/window.hpp"
#include "packages/adservices/display_service.hpp"
#include "packages/adservices/hub.hpp"
#include "packages/adservices/settings.hpp"
#include "packages/minimap/minimap.hpp"
#include "packages/vehicle/controls.hpp"

namespace {

struct Shot {
  int width = 0, height = 0;
  std::vector<unsigned char> rgba;
  // Mean colour of a region given in fractions of the frame, y from the top.
  glm::vec3 mean(float x0, float y0, float x1, float y1) const {
    glm::dvec3 sum(0.0);
    int n = 0;
    for (int y = static_cast<int>(y0 * height); y < static_cast<int>(y1 * height); ++y)
      for (int x = static_cast<int>(x0 * width); x < static_cast<int>(x1 * width); ++x, ++n) {
        const unsigned char* p = &rgba[static_cast<std::size_t>((y * width + x) * 4)];
        sum += glm::dvec3(p[0], p[1], p[2]);
      }
    return n ? glm::vec3(sum / static_cast<double>(n)) : glm::vec3(0.0f);
  }
  float brightness(float x0, float y0, float x1, float y1) const {
    const glm::vec3 m = mean(x0, y0, x1, y1);
    return (m.r + m.g + m.b) / 3.0f;
  }
  // How many distinct coarse colours a region holds (an empty view has one).
  int variety(float x0, float y0, float x1, float y1) const {
    std::vector<bool> seen(4096, false);
    int count = 0;
    for (int y = static_cast<int>(y0 * height); y < static_cast<int>(y1 * height); y += 2)
      for (int x = static_cast<int>(x0 * width); x < static_cast<int>(x1 * width); x += 2) {
        const unsigned char* p = &rgba[static_cast<std::size_t>((y * width + x) * 4)];
        const int key = (p[0] >> 4) << 8 | (p[1] >> 4) << 4 | (p[2] >> 4);
        if (!seen[static_cast<std::size_t>(key)]) {
          seen[static_cast<std::size_t>(key)] = true;
          ++count;
        }
      }
    return count;
  }
  // Pixels of a region close to a colour.
  float share_near(float x0, float y0, float x1, float y1, glm::vec3 c, float tolerance) const {
    int hit = 0, n = 0;
    for (int y = static_cast<int>(y0 * height); y < static_cast<int>(y1 * height); ++y)
      for (int x = static_cast<int>(x0 * width); x < static_cast<int>(x1 * width); ++x, ++n) {
        const unsigned char* p = &rgba[static_cast<std::size_t>((y * width + x) * 4)];
        if (glm::length(glm::vec3(p[0], p[1], p[2]) - c) < tolerance) ++hit;
      }
    return n ? static_cast<float>(hit) / static_cast<float>(n) : 0.0f;
  }
};

std::string shot_path(const std::string& name) {
  // KERBSIDE_SHOTS keeps the pictures for a person to look at.
  const char* keep = std::getenv("KERBSIDE_SHOTS");
  const std::filesystem::path dir =
      keep && *keep ? std::filesystem::path(keep) : std::filesystem::temp_directory_path();
  std::filesystem::create_directories(dir);
  return (dir / ("frontend_" + name + ".png")).string();
}

class RenderTest : public ::testing::Test {
 protected:
  // Renders `frames` frames of a scene made by `build` and reads the PNG.
  Shot render(const std::string& name, std::function<void(engine::Scene&)> build, int frames = 3,
              std::function<void(engine::Runtime&, int)> before = {},
              const std::string& script = {}, bool mobile = false) {
    runtime_ = std::make_unique<engine::Runtime>();
    runtime_->register_scene("Fixture", std::move(build));
    frontend::WindowOptions o;
    o.runtime = runtime_.get();
    o.first_scene = "Fixture";
    o.screenshot = shot_path(name);
    o.frames = frames;
    o.mute = true;
    o.before_tick = std::move(before);
    o.script = script;
    o.mobile = mobile;
    // The fixture HUD's buttons, by the names the game gives its own.
    runtime_->key_bindings().add({"Door",
                                  "Doors",
                                  engine::KeyEffect::Tap,
                                  "OpenDoor",
                                  {engine::keys::letter('e'), engine::keys::kReturn}});
    runtime_->key_bindings().add({"HeadLights",
                                  "Headlights",
                                  engine::KeyEffect::Tap,
                                  "HeadLights",
                                  {engine::keys::letter('l')}});
    runtime_->key_bindings().add(
        {"Pause", "Pause", engine::KeyEffect::Press, "pause", {engine::keys::letter('p')}});
    o.pause_button = "Pause";
    if (configure_) configure_(o);
    std::filesystem::remove(o.screenshot);
    const int code = frontend::run_window(o);
    Shot s;
    if (code == frontend::kNoDisplay) {
      skipped_ = true;
      return s;
    }
    EXPECT_EQ(code, 0);
    int channels = 0;
    unsigned char* px = stbi_load(o.screenshot.c_str(), &s.width, &s.height, &channels, 4);
    if (!px) {
      ADD_FAILURE() << "no screenshot at " << o.screenshot;
      return s;
    }
    s.rgba.assign(px, px + static_cast<std::size_t>(s.width * s.height * 4));
    stbi_image_free(px);
    return s;
  }
  std::unique_ptr<engine::Runtime> runtime_;
  bool skipped_ = false;
  // Changes to the window's options for the next render.
  std::function<void(frontend::WindowOptions&)> configure_;
};

#define SKIP_WITHOUT_DISPLAY() \
  if (skipped_) GTEST_SKIP() << "no display"

TEST_F(RenderTest, StreetInDaylightShowsSkyRoadBusAndFog) {
  const Shot s = render("street_day", [](engine::Scene& sc) { fixture::street(sc, false); });
  SKIP_WITHOUT_DISPLAY();
  ASSERT_EQ(s.width, 1280);
  ASSERT_EQ(s.height, 720);
  const glm::vec3 sky = s.mean(0.4f, 0.0f, 0.6f, 0.08f);
  EXPECT_GT(sky.b, sky.r) << "the sky is blue";
  EXPECT_GT(sky.b, 150.0f);
  const glm::vec3 bus = s.mean(0.47f, 0.64f, 0.53f, 0.73f);
  EXPECT_GT(bus.r, bus.b + 60.0f) << "the bus body is yellow";
  EXPECT_GT(bus.g, bus.b + 30.0f);
  const glm::vec3 road = s.mean(0.47f, 0.93f, 0.53f, 1.0f);
  EXPECT_LT(std::abs(road.r - road.b), 30.0f) << "asphalt is grey";
  EXPECT_LT(road.r, 140.0f);
  EXPECT_GT(s.variety(0.0f, 0.0f, 1.0f, 1.0f), 60) << "a real 3D view, not a flat fill";
}

TEST_F(RenderTest, TheWorldsRightIsTheScreensRight) {
  // Facing +z, +x is to the right (the world's convention, which the bus's
  // kerb-side doors and the minimap share).
  const Shot s = render("handedness", [](engine::Scene& sc) {
    auto guard = sc.building();
    fixture::thing(sc, "RightBox", {4, 0, 12}, engine::MeshShape::Box, glm::vec3(3), {1, 0, 0, 1});
    fixture::thing(sc, "LeftBox", {-4, 0, 12}, engine::MeshShape::Box, glm::vec3(3), {0, 0, 1, 1});
    engine::GameObject& cam = sc.create("Camera");
    cam.add_component<engine::Camera>().is_main = true;
  });
  SKIP_WITHOUT_DISPLAY();
  const glm::vec3 right = s.mean(0.62f, 0.42f, 0.74f, 0.58f),
                  left = s.mean(0.26f, 0.42f, 0.38f, 0.58f);
  EXPECT_GT(right.r, right.b + 50.0f);
  EXPECT_GT(left.b, left.r + 50.0f);
}

TEST_F(RenderTest, NightIsDarkExceptWhereTheHeadlightsShine) {
  const Shot day = render("street_day_ref", [](engine::Scene& sc) { fixture::street(sc, false); });
  SKIP_WITHOUT_DISPLAY();
  const Shot night = render("street_night", [](engine::Scene& sc) { fixture::street(sc, true); });
  EXPECT_LT(night.brightness(0, 0, 1, 1), day.brightness(0, 0, 1, 1) * 0.6f);
  // The lit road ahead of the bus against the unlit strip of grass to the
  // side, below the lit windows of the houses beyond.
  const float ahead = night.brightness(0.5f, 0.40f, 0.58f, 0.46f);
  const float aside = night.brightness(0.005f, 0.725f, 0.04f, 0.75f);
  EXPECT_GT(ahead, aside + 15.0f);
}

// Rain soaks what faces up: the road darkens against the walls beside it,
// which only lose the sun the clouds take from both.
TEST_F(RenderTest, RainDarkensTheRoadMoreThanTheWalls) {
  const Shot dry = render("street_dry", [](engine::Scene& sc) { fixture::street(sc, false); });
  SKIP_WITHOUT_DISPLAY();
  const Shot wet = render("street_rain", [](engine::Scene& sc) {
    fixture::street(sc, false);
    sc.render_settings().rain = 1.0f;
  });
  auto road = [](const Shot& s) { return s.brightness(0.47f, 0.93f, 0.53f, 1.0f); };
  auto wall = [](const Shot& s) { return s.brightness(0.02f, 0.35f, 0.1f, 0.5f); };
  ASSERT_GT(road(dry), 0.0f);
  ASSERT_GT(wall(dry), 0.0f);
  const float road_kept = road(wet) / road(dry), wall_kept = wall(wet) / wall(dry);
  EXPECT_LT(road_kept, 0.8f * wall_kept) << "road " << road_kept << ", walls " << wall_kept;
  // The lowest picture quality (half the pixels, a short reach) keeps the
  // wet road, stretched over the whole window.
  const Shot low = render(
      "street_rain_low",
      [](engine::Scene& sc) {
        fixture::street(sc, false);
        sc.render_settings().rain = 1.0f;
      },
      3,
      [](engine::Runtime& rt, int) {
        rt.render_quality().resolution_scale = 0.5f;
        rt.render_quality().draw_distance = 80.0f;
        rt.render_quality().shadows = false;
      });
  EXPECT_NEAR(road(low), road(wet), 12.0f);
  EXPECT_NEAR(wall(low), wall(wet), 12.0f);
}

TEST_F(RenderTest, LampsAndTailLightsGlowOnlyAtNight) {
  // Two boxes of the same warm colour side by side: the left one a lamp
  // that glows at night, the right one plain paint.
  auto scene = [](bool night) {
    return [night](engine::Scene& sc) {
      auto guard = sc.building();
      sc.render_settings().night = night;
      const glm::vec4 warm{1.0f, 0.85f, 0.6f, 1.0f};
      fixture::thing(sc, "Lamp", {-2.5f, 0, 12}, engine::MeshShape::Box, glm::vec3(3), warm)
          .get_component<engine::MeshRenderer>()
          ->material.night_emissive = 1.0f;
      fixture::thing(sc, "Paint", {2.5f, 0, 12}, engine::MeshShape::Box, glm::vec3(3), warm);
      engine::GameObject& cam = sc.create("Camera");
      cam.add_component<engine::Camera>().is_main = true;
    };
  };
  const Shot night = render("lamps_night", scene(true));
  SKIP_WITHOUT_DISPLAY();
  const Shot day = render("lamps_day", scene(false));
  const float lamp = night.brightness(0.3f, 0.44f, 0.38f, 0.56f);
  const float paint = night.brightness(0.62f, 0.44f, 0.7f, 0.56f);
  EXPECT_GT(lamp, 200.0f) << "the lamp glows at night";
  EXPECT_LT(paint, lamp * 0.5f) << "plain paint stays dark";
  // By day both are lit by the sun alike.
  EXPECT_NEAR(day.brightness(0.3f, 0.44f, 0.38f, 0.56f), day.brightness(0.62f, 0.44f, 0.7f, 0.56f),
              12.0f);
}

TEST_F(RenderTest, HudWidgetsFillsAndDialogPanel) {
  const Shot s = render("hud", [](engine::Scene& sc) {
    fixture::street(sc, false);
    fixture::hud(sc);
    fixture::dialog(sc, "Mission Complete");
  });
  SKIP_WITHOUT_DISPLAY();
  // Canvas 1280x720 fills the frame exactly; y measured from the top here.
  // The fuel bar: green over its left half, the dark back over its right.
  // (Drawn under the dialog's 60 % backdrop, so colours are dimmed.)
  const glm::vec3 fuel_left =
      s.mean((20.0f + 10) / 1280, 32.0f / 720, (170.0f - 10) / 1280, 48.0f / 720);
  const glm::vec3 fuel_right =
      s.mean((170.0f + 10) / 1280, 32.0f / 720, (320.0f - 10) / 1280, 48.0f / 720);
  EXPECT_GT(fuel_left.g, fuel_left.r + 30.0f);
  EXPECT_LT(fuel_right.g, fuel_left.g - 30.0f);
  const glm::vec3 health = s.mean(60.0f / 1280, 78.0f / 720, 280.0f / 1280, 92.0f / 720);
  EXPECT_GT(health.r, health.g + 25.0f);
  // The door button: a blue disc.
  const glm::vec3 door = s.mean(1100.0f / 1280, 560.0f / 720, 1120.0f / 1280, 580.0f / 720);
  EXPECT_GT(door.b, door.r + 25.0f);
  // The panel is light, the backdrop around it dark, and the title is
  // drawn in dark text on it.
  EXPECT_GT(s.brightness(0.3f, 0.55f, 0.7f, 0.7f), 180.0f);
  EXPECT_LT(s.brightness(0.0f, 0.3f, 0.2f, 0.7f), 90.0f);
  EXPECT_GT(s.share_near(0.3f, 0.25f, 0.7f, 0.33f, {25, 25, 38}, 60.0f), 0.03f);
  EXPECT_GT(s.share_near(0.4f, 0.0f, 0.6f, 0.1f, {150, 150, 150}, 90.0f), 0.02f) << "clock text";
}

// Records the input the game sees, as a component would.
class InputProbe : public engine::Component {
 public:
  void Update() override {
    const auto& in = engine::input();
    if (in.back_key_down()) ++backs;
    max_throttle = std::max(max_throttle, in.drive().throttle);
  }
  int backs = 0;
  float max_throttle = 0.0f;
};

TEST_F(RenderTest, MouseClickKeysAndTapsReachTheGame) {
  int clicks = 0;
  InputProbe* probe = nullptr;
  auto before = [&](engine::Runtime& rt, int frame) {
    if (frame == 1) {
      // Hooks are set after the scene's first frame built it.
      auto* b = rt.scene()->find("OpenDoor")->get_component<engine::Button>();
      b->on_click = [&] { ++clicks; };
      probe = &rt.scene()->find("Main Camera")->add_component<InputProbe>();
    }
    auto push_mouse = [](Uint32 type, int x, int y) {
      SDL_Event e{};
      e.type = type;
      e.button.button = SDL_BUTTON_LEFT;
      e.button.which = 0;
      e.button.x = x;
      e.button.y = y;
      SDL_PushEvent(&e);
    };
    auto push_key = [](Uint32 type, SDL_Keycode k) {
      SDL_Event e{};
      e.type = type;
      e.key.keysym.sym = k;
      SDL_PushEvent(&e);
    };
    // Window pixels, y down: the door button's centre is at (1160, 600).
    if (frame == 2) push_mouse(SDL_MOUSEBUTTONDOWN, 1160, 600);
    if (frame == 3) push_mouse(SDL_MOUSEBUTTONUP, 1160, 600);
    // A press that leaves the button before release is no click.
    if (frame == 4) push_mouse(SDL_MOUSEBUTTONDOWN, 1160, 600);
    if (frame == 5) push_mouse(SDL_MOUSEBUTTONUP, 640, 360);
    if (frame == 6) push_key(SDL_KEYDOWN, SDLK_e);  // the door key taps the door button
    if (frame == 7) push_key(SDL_KEYDOWN, SDLK_ESCAPE);
    if (frame == 8) push_key(SDL_KEYDOWN, SDLK_UP);
  };
  render(
      "input",
      [](engine::Scene& sc) {
        fixture::street(sc, false);
        fixture::hud(sc);
      },
      12, before, "10:tap:OpenDoor");
  SKIP_WITHOUT_DISPLAY();
  EXPECT_EQ(clicks, 3);  // mouse, door key, scripted tap
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(probe->backs, 1);
  EXPECT_FLOAT_EQ(probe->max_throttle, 1.0f);
}

TEST_F(RenderTest, TheCameraKeyAndThePadsLeftShoulderTapTheCameraButton) {
  // The fixture's one HUD button stands for the game's camera button; the
  // door's keys are unbound, so only C and the pad's left shoulder can tap it.
  configure_ = [](frontend::WindowOptions& o) {
    engine::KeyBindings& keys = o.runtime->key_bindings();
    keys.bind("Door", 0, engine::keys::kNone);
    keys.bind("Door", 1, engine::keys::kNone);
    keys.add({"Camera",
              "Camera",
              engine::KeyEffect::Tap,
              "OpenDoor",
              {engine::keys::letter('c')},
              "LB",
              engine::PadButton::LeftShoulder});
  };
  int clicks = 0;
  auto before = [&](engine::Runtime& rt, int frame) {
    if (frame == 1)
      rt.scene()->find("OpenDoor")->get_component<engine::Button>()->on_click = [&] { ++clicks; };
    SDL_Event e{};
    if (frame == 2 || frame == 3) {
      e.type = SDL_KEYDOWN;
      e.key.keysym.sym = frame == 2 ? SDLK_c : SDLK_e;
      SDL_PushEvent(&e);
    }
    if (frame == 4) {
      e.type = SDL_CONTROLLERBUTTONDOWN;
      e.cbutton.button = SDL_CONTROLLER_BUTTON_LEFTSHOULDER;
      SDL_PushEvent(&e);
    }
  };
  render(
      "camera_keys",
      [](engine::Scene& sc) {
        fixture::street(sc, false);
        fixture::hud(sc);
      },
      8, before);
  SKIP_WITHOUT_DISPLAY();
  EXPECT_EQ(clicks, 2);  // C and the shoulder; E is nobody's now
}

// What every Update of the game sees of the drive axes.
class DriveProbe : public engine::Component {
 public:
  void Update() override { seen.push_back(engine::input().drive()); }
  std::vector<engine::DriveAxes> seen;
};

TEST_F(RenderTest, TheDriversHandsOnTheWheelAreNotUndoneByTheKeyboard) {
  // The driver sets its axes before every tick; the keyboard, idle or not,
  // must leave them alone. Each frame counts 1/30 s: two ticks a frame.
  struct Case {
    bool driver_drives;
    bool driver_seen;
  };
  for (const Case c : {Case{true, true}, Case{false, false}}) {
    SCOPED_TRACE(c.driver_drives ? "the driver drives" : "the devices drive");
    DriveProbe* probe = nullptr;
    int befores = 0;
    auto before = [&](engine::Runtime& rt, int tick) {
      EXPECT_EQ(tick, befores++);
      if (tick == 1) probe = &rt.scene()->find("Main Camera")->add_component<DriveProbe>();
      engine::DriveAxes hands;
      hands.throttle = 0.7f;
      hands.steer = -0.4f;
      rt.input().set_drive(hands);
      if (tick == 4) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = SDLK_DOWN;  // a key pressed and then let go
        SDL_PushEvent(&e);
        e.type = SDL_KEYUP;
        SDL_PushEvent(&e);
      }
    };
    configure_ = [&](frontend::WindowOptions& o) {
      o.driver_drives = c.driver_drives;
      o.fixed_step = 2.0 / 60.0;
    };
    render(
        "driver", [](engine::Scene& sc) { fixture::street(sc, false); }, 6, before);
    configure_ = nullptr;
    SKIP_WITHOUT_DISPLAY();
    EXPECT_EQ(befores, 12) << "six frames of two ticks each";
    ASSERT_NE(probe, nullptr);
    ASSERT_EQ(probe->seen.size(), 11u) << "ticks 1 to 11";
    for (const engine::DriveAxes& d : probe->seen) {
      EXPECT_EQ(d.throttle == 0.7f && d.steer == -0.4f, c.driver_seen);
      EXPECT_EQ(d.brake, 0.0f);
    }
  }
}

// A round minimap in the bottom-left corner following the bus, with a red
// marker 60 m ahead of it.
void minimap_scene(engine::Scene& sc) {
  fixture::street(sc, false);
  auto guard = sc.building();
  engine::GameObject& root = sc.create("HudCanvas");
  root.add_component<engine::Canvas>();
  root.add_component<engine::RectTransform>().stretch();
  engine::GameObject& w = sc.create("Minimap", &root);
  auto& rt = w.add_component<engine::RectTransform>();
  rt.anchor_min = rt.anchor_max = rt.pivot = {0, 0};
  rt.anchored_position = {20, 20};
  rt.size_delta = {230, 230};
  auto& back = w.add_component<engine::Image>();
  back.sprite = "circle";
  back.color = {0.1f, 0.1f, 0.1f, 0.7f};
  auto& map = w.add_component<minimap::MapCanvasController>();
  map.map_size = {230, 230};
  map.view_radius = 100.0f;
  map.player_transform = sc.find("Bus");
  engine::GameObject& target = sc.create("Target");
  target.set_local_position({3.0f, 0.0f, 68.0f});
  auto& marker = target.add_component<minimap::MapMarker>();
  marker.icon = "circle";
  marker.color = {1, 0, 0, 1};
}

TEST_F(RenderTest, MinimapShowsTheCityFromAboveWithItsMarkers) {
  const Shot s = render("minimap", minimap_scene);
  SKIP_WITHOUT_DISPLAY();
  // The widget is 230 px square at (20, 20) from the bottom left; its
  // centre is at (135, 585) from the top left. The marker is 60 m ahead:
  // 60 * 115 / 100 = 69 px above the centre.
  EXPECT_GT(s.variety(100.0f / 1280, 550.0f / 720, 170.0f / 1280, 620.0f / 720), 8)
      << "a map, not a flat disc";
  const glm::vec3 marker = s.mean(130.0f / 1280, 511.0f / 720, 140.0f / 1280, 521.0f / 720);
  EXPECT_GT(marker.r, marker.g + 80.0f);
  // Outside the disc's corner the street shows, not the map.
  const glm::vec3 corner = s.mean(24.0f / 1280, 696.0f / 720, 30.0f / 1280, 702.0f / 720);
  EXPECT_LT(std::abs(corner.r - marker.r) + std::abs(corner.g - marker.g), 400.0f);
  EXPECT_GT(
      s.share_near(125.0f / 1280, 575.0f / 720, 145.0f / 1280, 595.0f / 720, {255, 230, 51}, 60.0f),
      0.05f)
      << "the player's arrow at the centre";
}

TEST_F(RenderTest, ADialogAboveTheMinimapDimsItLikeEverythingElse) {
  const Shot s = render("minimap_under_dialog", [](engine::Scene& sc) {
    minimap_scene(sc);
    fixture::dialog(sc, "Paused");
  });
  SKIP_WITHOUT_DISPLAY();
  // The map's ground under the 60 % backdrop is no brighter than 45 % of
  // its own green.
  const glm::vec3 ground = s.mean(60.0f / 1280, 600.0f / 720, 90.0f / 1280, 630.0f / 720);
  EXPECT_LT(ground.g, 0.45f * 200.0f);
}

class AdCardTest : public RenderTest {
 protected:
  void SetUp() override {
    adservices::reset();
    adservices::Settings st = adservices::Settings::defaults();
    st.outcome = adservices::Outcome::Auto;
    st.fill_rate = 1.0;
    st.load_seconds = 0.0;
    st.close_after_seconds = 0.0;
    st.interstitial_seconds = 5.0;
    adservices::configure(st);
  }
  void TearDown() override { adservices::reset(); }
  // Loads an interstitial at the first frame and shows it once loaded.
  std::function<void(engine::Runtime&, int)> show_ad() {
    return [this](engine::Runtime&, int frame) {
      if (frame == 1) {
        ad_ = std::make_unique<adservices::InterstitialAd>("test-unit");
        ad_->load(adservices::AdRequest{});
      }
      if (ad_ && ad_->is_loaded() && !shown_) shown_ = ad_->show();
    };
  }
  std::unique_ptr<adservices::InterstitialAd> ad_;
  bool shown_ = false;
};

// The banner is part of the picture under the game's widgets: a dialog's
// backdrop dims it as it dims the game.
TEST_F(AdCardTest, ADialogDimsTheBannerLikeEverythingElse) {
  std::unique_ptr<adservices::BannerView> banner;
  auto show_banner = [&banner](engine::Runtime&, int frame) {
    if (frame != 1) return;
    banner = std::make_unique<adservices::BannerView>("test-unit", adservices::AdSize::banner(),
                                                      adservices::AdPosition::TopLeft);
    banner->load(adservices::AdRequest{});
  };
  // The banner's own pale grey, well inside its 512 x 80 corner.
  const float x0 = 200.0f / 1280, y0 = 62.0f / 720, x1 = 300.0f / 1280, y1 = 74.0f / 720;
  const Shot open = render(
      "banner", [](engine::Scene&) {}, 5, show_banner);
  SKIP_WITHOUT_DISPLAY();
  const glm::vec3 lit = open.mean(x0, y0, x1, y1);
  ASSERT_GT(lit.r, 200.0f) << "the banner is up";
  banner.reset();
  adservices::reset();
  SetUp();
  const Shot dimmed = render(
      "banner_under_dialog", [](engine::Scene& sc) { fixture::dialog(sc, "Paused"); }, 5,
      show_banner);
  EXPECT_LT(dimmed.mean(x0, y0, x1, y1).r, 0.6f * lit.r) << "dimmed with the rest";
}

TEST_F(AdCardTest, CardCoversTheGameWithItsCountdownAndCloseControl) {
  const Shot s = render(
      "ad_card", [](engine::Scene& sc) { fixture::street(sc, false); }, 10, show_ad());
  SKIP_WITHOUT_DISPLAY();
  ASSERT_TRUE(shown_);
  ASSERT_TRUE(adservices::showing());
  EXPECT_LT(s.brightness(0.0f, 0.0f, 0.15f, 1.0f), 40.0f) << "the game is dimmed";
  const glm::vec3 card = s.mean(0.3f, 0.5f, 0.7f, 0.55f);
  EXPECT_GT(card.b, card.r) << "the card's default blue-grey";
  // The countdown bar: filled (yellow) from its left end.
  const glm::vec3 bar =
      s.mean(310.0f / 1280, (720.0f - 219) / 720, 330.0f / 1280, (720.0f - 207) / 720);
  EXPECT_GT(bar.r, bar.b + 80.0f);
  // The close control: a dark disc with a white cross at (985, 555).
  EXPECT_GT(s.share_near(960.0f / 1280, 145.0f / 720, 1010.0f / 1280, 195.0f / 720, {255, 255, 255},
                         40.0f),
            0.05f);
}

TEST_F(AdCardTest, ClickingTheCloseControlClosesTheCardAndBlocksTheGameBelow) {
  int game_clicks = 0;
  auto base = show_ad();
  auto before = [&](engine::Runtime& rt, int frame) {
    base(rt, frame);
    if (frame == 1)
      rt.scene()->find("OpenDoor")->get_component<engine::Button>()->on_click = [&] {
        ++game_clicks;
      };
    auto click = [](Uint32 type, int x, int y) {
      SDL_Event e{};
      e.type = type;
      e.button.button = SDL_BUTTON_LEFT;
      e.button.x = x;
      e.button.y = y;
      SDL_PushEvent(&e);
    };
    // On the game's door button while the card is up: the card takes it.
    if (frame == 6) click(SDL_MOUSEBUTTONDOWN, 1160, 600);
    if (frame == 7) click(SDL_MOUSEBUTTONUP, 1160, 600);
    if (frame == 8) click(SDL_MOUSEBUTTONDOWN, 985, 720 - 555);
  };
  render(
      "ad_closed",
      [](engine::Scene& sc) {
        fixture::street(sc, false);
        fixture::hud(sc);
      },
      12, before);
  SKIP_WITHOUT_DISPLAY();
  ASSERT_TRUE(shown_);
  EXPECT_FALSE(adservices::showing());
  EXPECT_EQ(game_clicks, 0);
}

TEST_F(RenderTest, LosingTheFocusDuringPlayTapsThePauseButtonOnce) {
  int pauses = 0;
  auto before = [&](engine::Runtime& rt, int frame) {
    if (frame == 1) {
      auto guard = rt.scene()->building();
      engine::GameObject& canvas = *rt.scene()->find("Canvas");
      engine::GameObject& b = rt.scene()->create("Pause", &canvas);
      b.add_component<engine::RectTransform>().size_delta = {80, 80};
      b.add_component<engine::Image>();
      b.add_component<engine::Button>().on_click = [&] { ++pauses; };
    }
    auto focus = [](Uint8 what) {
      SDL_Event e{};
      e.type = SDL_WINDOWEVENT;
      e.window.event = what;
      SDL_PushEvent(&e);
    };
    if (frame == 2) focus(SDL_WINDOWEVENT_FOCUS_GAINED);
    if (frame == 3) focus(SDL_WINDOWEVENT_FOCUS_LOST);
    if (frame == 5) focus(SDL_WINDOWEVENT_FOCUS_LOST);  // no focus to lose
  };
  render(
      "focus",
      [](engine::Scene& sc) {
        fixture::street(sc, false);
        fixture::hud(sc);
      },
      8, before);
  SKIP_WITHOUT_DISPLAY();
  EXPECT_EQ(pauses, 1);
}

// A finger on the gas pedal of the on-screen controls (1180, 130 from the
// bottom left).
void touch_gas_pedal() {
  SDL_Event e{};
  e.type = SDL_FINGERDOWN;
  e.tfinger.fingerId = 1;
  e.tfinger.x = 1180.0f / 1280.0f;
  e.tfinger.y = (720.0f - 130.0f) / 720.0f;
  SDL_PushEvent(&e);
}

TEST_F(RenderTest, MobileModeDrawsTheChosenOnScreenControlsAndTheyDrive) {
  struct Case {
    const char* name;
    bool wheel, tilt;
  };
  for (const Case c : {Case{"buttons", false, false}, Case{"wheel", true, false}}) {
    SCOPED_TRACE(c.name);
    auto& settings = vehicle::ControlsSettings::instance();
    settings.reset();
    settings.steering_wheel = c.wheel;
    settings.tilt = c.tilt;
    float max_throttle = 0.0f;
    auto before = [&](engine::Runtime& rt, int frame) {
      max_throttle = std::max(max_throttle, rt.input().drive().throttle);
      if (frame == 3) touch_gas_pedal();
    };
    const Shot s = render(
        std::string("mobile_") + c.name, [](engine::Scene& sc) { fixture::street(sc, false); }, 8,
        before, "", true);
    settings.reset();
    if (skipped_) GTEST_SKIP() << "no display";
    EXPECT_FLOAT_EQ(max_throttle, 1.0f);
    // The pedal, pressed, is drawn bright green.
    const glm::vec3 gas =
        s.mean(1150.0f / 1280, (720.0f - 170) / 720, 1210.0f / 1280, (720.0f - 90) / 720);
    EXPECT_GT(gas.g, gas.r + 20.0f);
    // The wheel's rim crosses its centre line (0.82 of the radius above the
    // centre); the buttons leave that spot empty and draw the left arrow at
    // (110, 110).
    using C = frontend::OnScreenControls;
    const glm::vec2 top = C::kWheelCentre + glm::vec2(0.0f, 0.82f * C::kWheelRadius);
    const float rim = s.brightness((top.x - 5) / 1280, (720.0f - top.y - 5) / 720,
                                   (top.x + 5) / 1280, (720.0f - top.y + 5) / 720);
    const float arrow =
        s.brightness(95.0f / 1280, (720.0f - 115) / 720, 105.0f / 1280, (720.0f - 105) / 720);
    if (c.wheel)
      EXPECT_GT(rim, 150.0f);
    else
      EXPECT_GT(arrow, 150.0f);
  }
}

TEST_F(RenderTest, OnScreenControlsGoAwayWhileADialogCoversTheHud) {
  // The same street and touch of the gas pedal, with a dialog open or shut.
  struct Case {
    const char* name;
    bool dialog_open;
  };
  float green_shut = 0.0f, green_open = 0.0f;  // how green the gas pedal spot is
  for (const Case c : {Case{"shut", false}, Case{"open", true}}) {
    SCOPED_TRACE(c.name);
    vehicle::ControlsSettings::instance().reset();
    float max_throttle = 0.0f;
    auto before = [&](engine::Runtime& rt, int frame) {
      max_throttle = std::max(max_throttle, rt.input().drive().throttle);
      if (frame == 3) touch_gas_pedal();
    };
    const bool open = c.dialog_open;
    const Shot s = render(
        std::string("dialog_") + c.name,
        [open](engine::Scene& sc) {
          fixture::street(sc, false);
          auto& dialogs = sc.create("Dialogs");
          dialogs.add_component<engine::DialogLayerMark>();
          sc.create("PauseDialog", &dialogs).set_active(open);
        },
        8, before, "", true);
    if (skipped_) GTEST_SKIP() << "no display";
    EXPECT_FLOAT_EQ(max_throttle, open ? 0.0f : 1.0f);
    const glm::vec3 gas =
        s.mean(1150.0f / 1280, (720.0f - 170) / 720, 1210.0f / 1280, (720.0f - 90) / 720);
    (open ? green_open : green_shut) = gas.g - gas.r;
  }
  EXPECT_GT(green_shut, 20.0f) << "the pressed pedal is drawn";
  EXPECT_LT(green_open, green_shut - 15.0f) << "no pedal is drawn under the dialog";
}

}  // namespace
