#include "frontend/window.hpp"

#include <SDL.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include <GLES3/gl3.h>

#include "engine/core/log.hpp"
#include "engine/core/runtime.hpp"
#include "engine/core/scene_marks.hpp"
#include "engine/core/tick_clock.hpp"
#include "engine/ui/ui.hpp"
#include "frontend/animation.hpp"
#include "frontend/assets.hpp"
#include "frontend/audio_out.hpp"
#include "frontend/camera_image_view.hpp"
#include "frontend/controls.hpp"
#include "frontend/device_input.hpp"
#include "frontend/draw_list.hpp"
#include "frontend/font.hpp"
#include "frontend/minimap_view.hpp"
#include "frontend/overlays.hpp"
#include "frontend/render_quality.hpp"
#include "frontend/scene_renderer.hpp"
#include "frontend/script.hpp"
#include "frontend/sprites.hpp"
#include "frontend/ui_batch.hpp"
#include "frontend/ui_renderer.hpp"
#include "frontend/window_stats.hpp"
#include "packages/adservices/screen.hpp"
#include "packages/vehicle/controls.hpp"
#include "packages/vehicle/vehicle_controller.hpp"

namespace frontend {
namespace {

using Clock = std::chrono::steady_clock;

// Writes the frame as a PNG; on failure `why` holds the system's reason.
bool write_png(const std::string& path, int width, int height, std::string* why) {
  std::vector<std::uint8_t> px(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                               4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  for (std::size_t i = 3; i < px.size(); i += 4) px[i] = 255;
  stbi_flip_vertically_on_write(1);
  // Encoded in memory first, so that a failure to write is the file
  // system's and its errno can be reported.
  std::vector<std::uint8_t> png;
  auto append = [](void* out, void* data, int size) {
    auto* bytes = static_cast<std::uint8_t*>(data);
    static_cast<std::vector<std::uint8_t>*>(out)->insert(
        static_cast<std::vector<std::uint8_t>*>(out)->end(), bytes, bytes + size);
  };
  if (stbi_write_png_to_func(append, &png, width, height, 4, px.data(), width * 4) == 0) {
    *why = "the picture could not be encoded";
    return false;
  }
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    *why = std::strerror(errno);
    return false;
  }
  const bool written = std::fwrite(png.data(), 1, png.size(), f) == png.size();
  const int write_errno = errno;
  if (std::fclose(f) != 0 || !written) {
    *why = std::strerror(written ? errno : write_errno);
    return false;
  }
  return true;
}

class Window {
 public:
  // The options are copied, but the runtime is only referred to: it must not be null, which
  // run_window checks, and must outlive the window.
  explicit Window(const WindowOptions& o) : opt_(o), rt_(*o.runtime) {}
  // shutdown clears each handle it closes, so this second call does nothing after run has already
  // shut down a failed open.
  ~Window() { shutdown(); }
  int run();

 private:
  bool open(std::string* error);
  void shutdown();
  void handle_events();
  void on_key(const SDL_KeyboardEvent& e, bool down);
  void on_pointer(int id, engine::PointerEvent::Kind kind, glm::vec2 window_point);
  void run_ticks(double dt);
  void before_tick();
  void after_tick();
  void play_audio();
  void pace();
  void render(bool take_screenshot);
  void print_stats(int frames) const;
  bool screenshot_failed_ = false;
  glm::vec2 drawable() const;
  glm::vec2 to_pixels(glm::vec2 window_point) const;
  glm::vec2 ui_canvas_point(glm::vec2 pixels) const;
  void update_controls_mode();
  bool dialog_open() const;
  void track_bus(double dt);
  bool paused() const { return rt_.time_scale() < 0.5; }
  // The player drives: their vehicle is in the scene, nothing is over it.
  bool playing() const;
  const engine::Scene* scene() const { return rt_.scene(); }

  WindowOptions opt_;
  engine::Runtime& rt_;
  SDL_Window* window_ = nullptr;
  SDL_GLContext gl_ = nullptr;
  bool quit_ = false;

  Atlas atlas_;
  Font font_;
  SpriteSheet sprites_;
  // GL objects, made once the context exists and gone before it goes.
  struct Gpu {
    SceneRenderer scene;
    UiRenderer ui;
    MinimapView minimap{scene};
    ScaledTarget scaled;
    CameraImageView mirrors{scene};
  };
  std::unique_ptr<Gpu> gpu_;
  int frame_ = 0;
  // The game's logic: fixed ticks of real time, counted from 0.
  engine::TickClock ticks_;
  int tick_ = 0;
  // How display frames are paced: the swap waits for the display (vsync),
  // the loop sleeps to the display's rate (capped), or neither.
  enum class Pacing { Vsync, Capped, Uncapped } pacing_ = Pacing::Uncapped;
  double cap_hz_ = 60.0;
  Clock::time_point next_frame_{};
  bool has_focus_ = false;
  // Built on the atlas, font and sprites above, whose addresses it keeps, so those must live
  // longer.
  std::unique_ptr<UiBatch> ui_;
  DrawList draw_list_;
  Animation animation_;
  AudioOut audio_;
  // Only compared with the current scene to notice a change; nothing is read through it, as the
  // old scene may be gone.
  const engine::Scene* last_scene_ = nullptr;
  // Keys such as "texture:" or "sprite:" plus the name, so an unknown name is printed once and not
  // every frame.
  std::set<std::string> reported_;

  DeviceInput devices_{opt_};
  ScriptPlayer script_;
  WindowStats stats_;
  std::set<int> ui_pointers_;  // pointers the game's UI owns (down seen)

  engine::Ref<engine::GameObject> bus_;
  const vehicle::VehicleController* vehicle_ = nullptr;  // refreshed every frame
  glm::vec3 bus_last_{0.0f};
  // -1 stands for no known speed; the next measured one is then taken as it is instead of being
  // smoothed.
  float bus_speed_ = -1.0f;
};

// At least 1 by 1, so that callers can divide by either side, as render does for the aspect ratio.
glm::vec2 Window::drawable() const {
  int w = 1, h = 1;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  return {static_cast<float>(std::max(1, w)), static_cast<float>(std::max(1, h))};
}

// Window points count down from the top in window units, while the UI counts drawable pixels up
// from the bottom. With an 800x600 window and a 1600x1200 drawable, (100, 100) becomes (200,
// 1000).
glm::vec2 Window::to_pixels(glm::vec2 p) const {
  int ww = 1, wh = 1;
  SDL_GetWindowSize(window_, &ww, &wh);
  const glm::vec2 d = drawable();
  const glm::vec2 k = d / glm::vec2(std::max(1, ww), std::max(1, wh));
  return {p.x * k.x, d.y - p.y * k.y};
}

// Pointers are given in the units of the canvas with the highest sort order, the first found on a
// tie. Without a canvas the default reference of 1280x720 applies.
glm::vec2 Window::ui_canvas_point(glm::vec2 pixels) const {
  glm::vec2 reference(1280.0f, 720.0f);
  if (const engine::Scene* s = scene()) {
    int best = -1 << 30;
    for (const engine::Canvas* c : s->find_components<engine::Canvas>())
      if (c->sort_order > best) {
        best = c->sort_order;
        reference = c->reference_resolution;
      }
  }
  return CanvasMapping::fit(reference, drawable()).to_canvas(pixels);
}

// With neither a Wayland socket named nor a runtime directory to find one
// in, trying Wayland can only fail, and its client library says so on the
// terminal before the game can fall back: leave it out of SDL's drivers.
void skip_unreachable_wayland() {
  if (std::getenv("SDL_VIDEODRIVER")) return;
  const char* socket = std::getenv("WAYLAND_DISPLAY");
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if ((socket && socket[0] == '/') || (runtime && *runtime)) return;
  std::string drivers;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const std::string name = SDL_GetVideoDriver(i);
    if (name == "wayland") continue;
    drivers += (drivers.empty() ? "" : ",") + name;
  }
  SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
}

bool Window::open(std::string* error) {
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_ACCELEROMETER_AS_JOYSTICK, "0");
  skip_unreachable_wayland();
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    if (error) *error = SDL_GetError();
    return false;
  }
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  const bool headless_driver = driver == "offscreen" || driver == "dummy";
  if (headless_driver && opt_.screenshot.empty() && opt_.frames == 0) {
    if (error) *error = "no display (SDL video driver \"" + driver + "\")";
    return false;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (opt_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow("Kerbside", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, opt_.width,
                             opt_.height, flags);
  if (!window_) {
    if (error) *error = SDL_GetError();
    return false;
  }
  gl_ = SDL_GL_CreateContext(window_);
  if (!gl_) {
    if (error) *error = std::string("OpenGL ES 3.0 context: ") + SDL_GetError();
    return false;
  }
  // A screenshot run draws as fast as it can; so does one asked to.
  const bool free_running = !opt_.screenshot.empty() || opt_.uncapped;
  SDL_DisplayMode mode{};
  const bool has_rate = SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate > 0;
  cap_hz_ = opt_.frame_rate > 0.0 ? opt_.frame_rate : has_rate ? mode.refresh_rate : 60.0;
  if (free_running) {
    SDL_GL_SetSwapInterval(0);
    pacing_ = Pacing::Uncapped;
  } else if (opt_.vsync && opt_.frame_rate <= 0.0 && SDL_GL_SetSwapInterval(1) == 0) {
    pacing_ = Pacing::Vsync;
  } else {
    // No vsync to be had (or not wanted): sleep to the display's rate rather
    // than spin the processor drawing frames nobody sees.
    // For the log, not the player: nothing they can or need to do about it.
    if (opt_.vsync && opt_.frame_rate <= 0.0) {
      char line[200];
      std::snprintf(line, sizeof line,
                    "frontend: no vsync here (%s); drawing at most %.0f frames a second",
                    SDL_GetError(), cap_hz_);
      engine::log(line);
    }
    SDL_GL_SetSwapInterval(0);
    pacing_ = Pacing::Capped;
  }

  const std::string assets = find_assets_dir(opt_.assets_dir);
  std::string font_error;
  if (!font_.load(find_font(assets, "DejaVuSans.ttf"), find_font(assets, "DejaVuSans-Bold.ttf"),
                  atlas_, &font_error))
    std::fprintf(stderr, "kerbside: %s; text will not show\n", font_error.c_str());
  sprites_.build(atlas_);
  atlas_.put_white();
  ui_ = std::make_unique<UiBatch>(atlas_, font_, sprites_);
  gpu_ = std::make_unique<Gpu>();
  if (!gpu_->scene.init(error) || !gpu_->ui.init(atlas_, error)) return false;
  atlas_.release_pixels();

  if (!opt_.mute) {
    std::string audio_error;
    if (!audio_.open(assets + "/sounds", &audio_error))
      std::fprintf(stderr, "kerbside: no sound (%s)\n", audio_error.c_str());
  }
  devices_.open();
  rt_.key_bindings().set_key_namer([](engine::KeyCode k) {
    const char* name = SDL_GetKeyName(static_cast<SDL_Keycode>(k));
    return std::string(name ? name : "");
  });
  return true;
}

void Window::shutdown() {
  devices_.close();
  rt_.key_bindings().set_key_namer(nullptr);
  gpu_.reset();
  if (gl_) SDL_GL_DeleteContext(gl_);
  if (window_) SDL_DestroyWindow(window_);
  gl_ = nullptr;
  window_ = nullptr;
}

void Window::on_pointer(int id, engine::PointerEvent::Kind kind, glm::vec2 window_point) {
  const glm::vec2 px = to_pixels(window_point);
  using K = engine::PointerEvent::Kind;
  // The advertising card covers everything while it is up.
  if (auto card = adservices::showing()) {
    const glm::vec2 c = CanvasMapping::fit(AdCardLayout::kCanvas, drawable()).to_canvas(px);
    if (kind == K::Down && AdCardLayout::close_hit(*card, c)) adservices::close_ad();
    return;
  }
  const glm::vec2 canvas = ui_canvas_point(px);
  const glm::vec2 controls =
      CanvasMapping::fit(OnScreenControls::kCanvas, drawable()).to_canvas(px);
  if (kind == K::Down) {
    // A game button under the finger wins over the driving controls.
    const engine::EventSystem* events =
        scene() ? scene()->find_service<engine::EventSystem>() : nullptr;
    const bool on_button = events && events->hit_test(canvas);
    if (!on_button && devices_.on_screen().visible() &&
        devices_.on_screen().pointer_down(id, controls))
      return;
    ui_pointers_.insert(id);
  } else if (devices_.on_screen().owns(id)) {
    if (kind == K::Move)
      devices_.on_screen().pointer_move(id, controls);
    else
      devices_.on_screen().pointer_up(id);
    return;
  } else if (kind == K::Up) {
    if (!ui_pointers_.erase(id)) return;
  }
  rt_.input().push_pointer({kind, canvas, id});
}

void Window::on_key(const SDL_KeyboardEvent& e, bool down) {
  const SDL_Keycode k = e.keysym.sym;
  engine::KeyBindings& bindings = rt_.key_bindings();
  // "Press a key": the next key pressed is the new binding (Escape keeps
  // the old one), and does nothing else.
  // F11 keeps its own work (full screen) and the wait goes on.
  if (bindings.capturing() && k != SDLK_F11) {
    if (down && !e.repeat) {
      devices_.release_keys();
      bindings.capture(k == SDLK_AC_BACK ? SDLK_ESCAPE : k);
    }
    return;
  }
  devices_.key(k, down, bindings);
  if (!down || e.repeat) return;
  const bool alt = (e.keysym.mod & KMOD_ALT) != 0;
  if (k == SDLK_F11 || (alt && (k == SDLK_RETURN || k == SDLK_KP_ENTER))) {
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    return;
  }
  if (k == SDLK_ESCAPE || k == SDLK_AC_BACK) {
    if (auto card = adservices::showing()) {
      if (card->closable) adservices::close_ad();
      return;
    }
    rt_.input().press_back();
    return;
  }
  devices_.key_pressed(k, bindings, rt_.input());
}

void Window::handle_events() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        quit_ = true;
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        on_key(e.key, e.type == SDL_KEYDOWN);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
        on_pointer(-1,
                   e.type == SDL_MOUSEBUTTONDOWN ? engine::PointerEvent::Kind::Down
                                                 : engine::PointerEvent::Kind::Up,
                   {static_cast<float>(e.button.x), static_cast<float>(e.button.y)});
        break;
      case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID || !(e.motion.state & SDL_BUTTON_LMASK)) break;
        on_pointer(-1, engine::PointerEvent::Kind::Move,
                   {static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)});
        break;
      case SDL_FINGERDOWN:
      case SDL_FINGERUP:
      case SDL_FINGERMOTION: {
        int ww = 1, wh = 1;
        SDL_GetWindowSize(window_, &ww, &wh);
        const auto kind = e.type == SDL_FINGERDOWN ? engine::PointerEvent::Kind::Down
                          : e.type == SDL_FINGERUP ? engine::PointerEvent::Kind::Up
                                                   : engine::PointerEvent::Kind::Move;
        on_pointer(static_cast<int>(e.tfinger.fingerId & 0x7fffffff), kind,
                   {e.tfinger.x * static_cast<float>(ww), e.tfinger.y * static_cast<float>(wh)});
        break;
      }
      case SDL_CONTROLLERDEVICEADDED:
      case SDL_CONTROLLERDEVICEREMOVED:
      case SDL_CONTROLLERBUTTONDOWN:
        devices_.pad_event(e, rt_.key_bindings(), rt_.input());
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) has_focus_ = true;
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST && has_focus_ && scene() && !paused()) {
          has_focus_ = false;
          // Leaving the window pauses play the way the pause button does
          // (only a focus the window had: a display without a window
          // manager never gives one, and must not pause a screenshot run).
          const engine::EventSystem* events = scene()->find_service<engine::EventSystem>();
          if (events && !opt_.pause_button.empty() && events->find_button(opt_.pause_button))
            rt_.input().tap(opt_.pause_button);
        }
        break;
      default:
        break;
    }
  }
}

void Window::track_bus(double dt) {
  // The player's vehicle: the one under player control, else the object
  // the scene marked as the player's (its speed then comes from how far it
  // moved).
  const engine::Scene* s = scene();
  vehicle_ = nullptr;
  if (s)
    for (vehicle::VehicleController* v : s->find_components<vehicle::VehicleController>())
      if (v->enabled() && v->player_control) {
        vehicle_ = v;
        break;
      }
  if (vehicle_) {
    bus_speed_ = vehicle_->speed();
    return;
  }
  if (!bus_ && s)
    if (const auto* mark = s->find_component<engine::PlayerVehicleMark>()) {
      bus_ = mark->game_object().ref();
      bus_last_ = mark->game_object().position();
    }
  engine::GameObject* b = bus_.get();
  if (!b || !b->active_in_hierarchy()) {
    bus_speed_ = -1.0f;
    return;
  }
  const glm::vec3 p = b->position();
  if (dt > 0.0) {
    const float speed = glm::length(p - bus_last_) / static_cast<float>(dt);
    // A teleport (parking snap, restart) is not speed.
    if (speed < 80.0f)
      bus_speed_ = bus_speed_ < 0.0f ? speed : bus_speed_ + (speed - bus_speed_) * 0.2f;
  }
  bus_last_ = p;
}

void Window::update_controls_mode() {
  // On-screen controls while the player drives: in the package's mobile
  // mode (or when forced), as its flags choose.
  const vehicle::ControlsSettings& settings = vehicle::ControlsSettings::instance();
  OnScreenMode mode = OnScreenMode::Off;
  const bool mobile = opt_.mobile || settings.mode == vehicle::ControlsMode::Mobile;
  // A dialog over the HUD hides them: its buttons are what the player
  // looks at, and no pedal may sit over one.
  if (mobile && (vehicle_ || bus_) && !paused() && !adservices::showing() && !dialog_open())
    mode = settings.tilt             ? OnScreenMode::Tilt
           : settings.steering_wheel ? OnScreenMode::Wheel
                                     : OnScreenMode::Buttons;
  devices_.on_screen().set_mode(mode);
  // A bus whose vehicle is not under the player's control (parked at a
  // stop) cannot be driven; a bus without a vehicle is moved by the
  // driving axes directly.
  const engine::GameObject* b = bus_.get();
  const bool drivable = vehicle_ || (b && !b->get_component<vehicle::VehicleController>());
  devices_.on_screen().set_enabled(drivable);
}

bool Window::dialog_open() const {
  // Everything on the dialogs' canvas is a dialog (or the large map).
  const engine::Scene* s = scene();
  const auto* mark = s ? s->find_component<engine::DialogLayerMark>() : nullptr;
  const engine::GameObject* dialogs = mark ? &mark->game_object() : nullptr;
  if (!dialogs || !dialogs->active_in_hierarchy()) return false;
  for (const engine::GameObject* d : dialogs->children())
    if (d->active_in_hierarchy()) return true;
  return false;
}

bool Window::playing() const {
  const engine::GameObject* b = bus_.get();
  const bool has_vehicle = vehicle_ || (b && b->active_in_hierarchy());
  return has_vehicle && !paused() && !dialog_open() && !adservices::showing();
}

void Window::before_tick() {
  // Device input into the engine's input, for every tick: what the script
  // does now, what the automated driver decides, the drive axes.
  script_.play(tick_, rt_.input());
  if (opt_.before_tick) opt_.before_tick(rt_, tick_);
  devices_.feed(engine::TickClock::kTick, rt_.input(), script_.drive());
}

void Window::after_tick() {
  ++tick_;
  if (const auto jolt = rt_.input().take_rumble()) devices_.rumble(jolt->strength, jolt->seconds);
  if (rt_.application().quit_requested()) quit_ = true;
  if (scene() != last_scene_) {
    last_scene_ = scene();
    animation_.clear();
    gpu_->minimap.clear();
    gpu_->mirrors.clear();
    audio_.scene_changed();
    bus_.reset();
    bus_speed_ = -1.0f;
    devices_.on_screen().release_all();
    ui_pointers_.clear();
  }
  track_bus(rt_.unscaled_delta_time());
  if (scene()) animation_.update(*scene(), rt_.delta_time());
}

void Window::pace() {
  if (pacing_ != Pacing::Capped) return;
  const auto period =
      std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / cap_hz_));
  next_frame_ += period;
  const auto now = Clock::now();
  // Behind by more than a frame (a slow frame, a stall): start afresh
  // instead of rushing the next ones out.
  if (next_frame_ + period < now) next_frame_ = now;
  std::this_thread::sleep_until(next_frame_);
}

void Window::render(bool take_screenshot) {
  const glm::vec2 size = drawable();
  const engine::Scene* s = scene();
  ui_->clear();
  if (s) {
    // The player's picture quality: how far the view reaches, the
    // shadows, and how many pixels the scene is drawn with.
    const engine::RenderQuality& quality = rt_.render_quality();
    const glm::ivec2 scene_size = gpu_->scaled.begin(glm::ivec2(size), quality.resolution_scale);
    View view = choose_view(*s, size.x / size.y);
    // The pixels the scene is drawn with decide how small a mesh may be and
    // still be drawn in full.
    view.viewport_height = static_cast<float>(scene_size.y);
    engine::RenderSettings look = s->render_settings();
    limit_draw_distance(view, look, quality.draw_distance);
    build_draw_list(*s, animation_, view, draw_list_);
    if (!quality.shadows) drop_shadows(draw_list_);
    for (const std::string& t : draw_list_.unknown_textures)
      if (reported_.insert("texture:" + t).second)
        std::fprintf(stderr, "frontend: unknown texture \"%s\" drawn plain\n", t.c_str());
    gpu_->scene.draw(draw_list_, look, Viewport{0, 0, scene_size.x, scene_size.y}, true,
                     rt_.time());
    gpu_->scaled.end();
    draw_wipers(*s, *ui_, size);
    // The banner is part of the picture under the game's own widgets: a
    // screen's title stays readable over it and a dialog's backdrop dims it.
    draw_banners(adservices::banners(), *ui_, size);
    if (devices_.on_screen().visible()) {
      bool left = false, right = false;
      if (opt_.lamps) opt_.lamps(left, right);
      devices_.on_screen().set_lamps(left, right);
    }
    devices_.on_screen().draw(*ui_, size);
    UiReport report;
    const bool refresh_maps = frame_ % 2 == 0;  // the map's picture at half the frame rate
    build_scene_ui(
        *s, size, *ui_, &report,
        [&](const minimap::MapCanvasController& m, glm::vec2 a, glm::vec2 b, float k) {
          gpu_->minimap.paint(*s, animation_, m, *ui_, a, b, k, refresh_maps);
        },
        [&](const engine::CameraImage& c, glm::vec2 a, glm::vec2 b) {
          gpu_->mirrors.paint(*s, animation_, c, *ui_, a, b, frame_);
        });
    for (const std::string& n : report.unknown_sprites)
      if (reported_.insert("sprite:" + n).second)
        std::fprintf(stderr, "frontend: unknown sprite \"%s\" drawn as a plain rectangle\n",
                     n.c_str());
  } else {
    glViewport(0, 0, static_cast<int>(size.x), static_cast<int>(size.y));
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  if (!s) draw_banners(adservices::banners(), *ui_, size);
  if (auto card = adservices::showing()) draw_ad_card(*card, *ui_, size);
  gpu_->ui.draw(*ui_, size);
  if (take_screenshot) {
    std::string why;
    if (write_png(opt_.screenshot, static_cast<int>(size.x), static_cast<int>(size.y), &why))
      std::fprintf(stderr, "kerbside: screenshot written to %s\n", opt_.screenshot.c_str());
    else {
      std::fprintf(stderr, "kerbside: cannot write the screenshot %s: %s\n",
                   opt_.screenshot.c_str(), why.c_str());
      screenshot_failed_ = true;
    }
  }
  SDL_GL_SwapWindow(window_);
}

void Window::run_ticks(double dt) {
  // The game's logic in fixed ticks; the tick clock caps a stall.
  engine::run_ticks(
      rt_, ticks_, dt,
      [this] {
        before_tick();
        return true;
      },
      [this] {
        after_tick();
        return !quit_;
      });
}

void Window::play_audio() {
  Listener listener;
  if (scene()) {
    const View v = choose_view(*scene(), 1.0f);
    listener.position = v.position;
    listener.right = glm::normalize(glm::cross(v.forward, glm::vec3(0, 1, 0)));
  }
  audio_.update(scene(), listener, bus_speed_, paused(), rt_.audio_mix());
}

void Window::print_stats(int frames) const {
  WindowStats::Run r;
  r.frames = frames;
  char pacing[64];
  if (pacing_ == Pacing::Vsync)
    std::snprintf(pacing, sizeof pacing, "vsync");
  else if (pacing_ == Pacing::Capped)
    std::snprintf(pacing, sizeof pacing, "capped at %.0f Hz", cap_hz_);
  else
    std::snprintf(pacing, sizeof pacing, "uncapped");
  r.pacing = pacing;
  r.ticks = tick_;
  r.tick_seconds = engine::TickClock::kTick;
  r.meshes = draw_list_.stats.meshes - draw_list_.stats.culled;
  r.draw_calls = gpu_->scene.draw_calls();
  stats_.print(r);
}

int Window::run() {
  if (!opt_.script.empty()) {
    std::string error;
    if (!script_.load(opt_.script, &error)) {
      std::fprintf(stderr, "frontend: %s\n", error.c_str());
      return 1;
    }
  }
  std::string error;
  if (!open(&error)) {
    const bool no_display = !window_;
    // Without a display the program says so itself and plays on headless.
    if (error.rfind("no display", 0) != 0)
      std::fprintf(stderr, "kerbside: cannot open the game window: %s\n", error.c_str());
    shutdown();
    return no_display ? kNoDisplay : 1;
  }
  if (!rt_.scene() && !rt_.scene_load_pending() && rt_.has_scene(opt_.first_scene))
    rt_.load_scene(opt_.first_scene);

  const int frame_limit = opt_.frames > 0 ? opt_.frames : (opt_.screenshot.empty() ? 0 : 1);
  const double step =
      opt_.fixed_step > 0.0 ? opt_.fixed_step : (opt_.screenshot.empty() ? 0.0 : 1.0 / 60.0);
  auto last = Clock::now();
  stats_.opened();
  next_frame_ = last;

  while (!quit_) {
    const auto now = Clock::now();
    const double dt = step > 0.0 ? step : std::chrono::duration<double>(now - last).count();
    last = now;

    handle_events();  // events: keys, pointers, pads, the window's focus
    run_ticks(dt);    // for every tick due: device input, then one game step
    update_controls_mode();
    play_audio();
    ++frame_;
    const bool last_frame = frame_limit > 0 && frame_ >= frame_limit;
    render(last_frame && !opt_.screenshot.empty());
    stats_.frame_drawn(frame_, playing());
    if (last_frame) break;
    pace();
  }
  if (screenshot_failed_) return 1;
  if (opt_.stats || std::getenv("KERBSIDE_WINDOW_STATS")) print_stats(frame_);
  return 0;
}

}  // namespace

int run_window(const WindowOptions& options) {
  if (!options.runtime) {
    std::fprintf(stderr, "frontend: run_window needs a runtime\n");
    return 1;
  }
  int code = 1;
  {
    // The inner block destroys the window, and with it the GL objects and the context, before
    // SDL_Quit shuts down the library they depend on.
    Window w(options);
    code = w.run();
  }
  SDL_Quit();
  return code;
}

}  // namespace frontend
