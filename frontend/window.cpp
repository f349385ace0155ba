#include "frontend/window.hpp"

#include <SDL.h>
#include <stb_image_write.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include <GLES3/gl3.h>

#include "engine/core/runtime.hpp"
#include "engine/core/tick_clock.hpp"
#include "engine/ui/ui.hpp"
#include "frontend/animation.hpp"
#include "frontend/assets.hpp"
#include "frontend/audio_out.hpp"
#include "frontend/controls.hpp"
#include "frontend/draw_list.hpp"
#include "frontend/font.hpp"
#include "frontend/minimap_view.hpp"
#include "frontend/overlays.hpp"
#include "frontend/scene_renderer.hpp"
#include "frontend/script.hpp"
#include "frontend/sprites.hpp"
#include "frontend/ui_batch.hpp"
#include "frontend/ui_renderer.hpp"
#include "packages/adservices/screen.hpp"
#include "packages/vehicle/controls.hpp"
#include "packages/vehicle/vehicle_controller.hpp"

namespace frontend {
namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds since this process started (from the kernel's start time).
double process_age_ms() {
  std::ifstream in("/proc/self/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return -1.0;
  std::istringstream fields(stat.substr(close + 2));
  std::string f;
  // Field 22 (starttime) is the 20th after the command name.
  for (int i = 0; i < 20 && fields >> f; ++i) {
  }
  const double start_ticks = std::strtod(f.c_str(), nullptr);
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  const double now_ms =
      static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
  return now_ms - start_ticks * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

long peak_rss_kb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

bool write_png(const std::string& path, int width, int height) {
  std::vector<std::uint8_t> px(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                               4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  for (std::size_t i = 3; i < px.size(); i += 4) px[i] = 255;
  stbi_flip_vertically_on_write(1);
  return stbi_write_png(path.c_str(), width, height, 4, px.data(), width * 4) != 0;
}

class Window {
 public:
  explicit Window(const WindowOptions& o) : opt_(o), rt_(*o.runtime) {}
  ~Window() { shutdown(); }
  int run();

 private:
  bool open(std::string* error);
  void shutdown();
  void handle_events();
  void on_key(const SDL_KeyboardEvent& e, bool down);
  void on_pointer(int id, engine::PointerEvent::Kind kind, glm::vec2 window_point);
  void apply_script(int tick);
  void before_tick();
  void after_tick();
  void feed_drive(double dt);
  void pace();
  void render(bool take_screenshot);
  bool screenshot_failed_ = false;
  glm::vec2 drawable() const;
  glm::vec2 to_pixels(glm::vec2 window_point) const;
  glm::vec2 ui_canvas_point(glm::vec2 pixels) const;
  void update_controls_mode();
  bool dialog_open() const;
  void track_bus(double dt);
  bool paused() const { return rt_.time_scale() < 0.5; }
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
  std::unique_ptr<UiBatch> ui_;
  DrawList draw_list_;
  Animation animation_;
  AudioOut audio_;
  const engine::Scene* last_scene_ = nullptr;
  std::set<std::string> reported_;

  KeyboardState keys_;
  float key_steer_ = 0.0f;
  GamepadState pad_;
  SDL_GameController* controller_ = nullptr;
  SDL_Sensor* accelerometer_ = nullptr;
  float tilt_ = 0.0f;
  OnScreenControls on_screen_;
  std::vector<ScriptStep> script_;
  std::size_t script_next_ = 0;
  std::optional<engine::DriveAxes> script_drive_;
  std::set<int> ui_pointers_;  // pointers the game's UI owns (down seen)

  engine::Ref<engine::GameObject> bus_;
  const vehicle::VehicleController* vehicle_ = nullptr;  // refreshed every frame
  glm::vec3 bus_last_{0.0f};
  float bus_speed_ = -1.0f;
};

glm::vec2 Window::drawable() const {
  int w = 1, h = 1;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  return {static_cast<float>(std::max(1, w)), static_cast<float>(std::max(1, h))};
}

glm::vec2 Window::to_pixels(glm::vec2 p) const {
  int ww = 1, wh = 1;
  SDL_GetWindowSize(window_, &ww, &wh);
  const glm::vec2 d = drawable();
  const glm::vec2 k = d / glm::vec2(std::max(1, ww), std::max(1, wh));
  return {p.x * k.x, d.y - p.y * k.y};
}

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

bool Window::open(std::string* error) {
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_ACCELEROMETER_AS_JOYSTICK, "0");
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
    if (opt_.vsync && opt_.frame_rate <= 0.0)
      std::fprintf(stderr, "frontend: no vsync here (%s); drawing at most %.0f frames a second\n",
                   SDL_GetError(), cap_hz_);
    SDL_GL_SetSwapInterval(0);
    pacing_ = Pacing::Capped;
  }

  const std::string assets = find_assets_dir(opt_.assets_dir);
  std::string font_error;
  if (!font_.load(find_font(assets, "DejaVuSans.ttf"), find_font(assets, "DejaVuSans-Bold.ttf"),
                  atlas_, &font_error))
    std::fprintf(stderr, "frontend: %s; text will not show\n", font_error.c_str());
  sprites_.build(atlas_);
  atlas_.put_white();
  ui_ = std::make_unique<UiBatch>(atlas_, font_, sprites_);
  gpu_ = std::make_unique<Gpu>();
  if (!gpu_->scene.init(error) || !gpu_->ui.init(atlas_, error)) return false;
  atlas_.release_pixels();

  if (!opt_.mute) {
    std::string audio_error;
    if (!audio_.open(assets + "/sounds", &audio_error))
      std::fprintf(stderr, "frontend: no sound (%s)\n", audio_error.c_str());
  }
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_SENSOR) == 0) {
    for (int i = 0; i < SDL_NumJoysticks() && !controller_; ++i)
      if (SDL_IsGameController(i)) controller_ = SDL_GameControllerOpen(i);
    for (int i = 0; i < SDL_NumSensors() && !accelerometer_; ++i)
      if (SDL_SensorGetDeviceType(i) == SDL_SENSOR_ACCEL) accelerometer_ = SDL_SensorOpen(i);
  }
  return true;
}

void Window::shutdown() {
  if (controller_) SDL_GameControllerClose(controller_);
  if (accelerometer_) SDL_SensorClose(accelerometer_);
  controller_ = nullptr;
  accelerometer_ = nullptr;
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
    if (!on_button && on_screen_.visible() && on_screen_.pointer_down(id, controls)) return;
    ui_pointers_.insert(id);
  } else if (on_screen_.owns(id)) {
    if (kind == K::Move)
      on_screen_.pointer_move(id, controls);
    else
      on_screen_.pointer_up(id);
    return;
  } else if (kind == K::Up) {
    if (!ui_pointers_.erase(id)) return;
  }
  rt_.input().push_pointer({kind, canvas, id});
}

void Window::on_key(const SDL_KeyboardEvent& e, bool down) {
  const SDL_Keycode k = e.keysym.sym;
  switch (k) {
    case SDLK_UP:
    case SDLK_w:
      keys_.up = down;
      break;
    case SDLK_DOWN:
    case SDLK_s:
      keys_.down = down;
      break;
    case SDLK_LEFT:
    case SDLK_a:
      keys_.left = down;
      break;
    case SDLK_RIGHT:
    case SDLK_d:
      keys_.right = down;
      break;
    case SDLK_SPACE:
      keys_.brake = down;
      break;
    default:
      break;
  }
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
  } else if (k == SDLK_e || k == SDLK_RETURN) {
    rt_.input().tap("OpenDoor");
  } else if (k == SDLK_l || k == SDLK_h) {
    rt_.input().tap("HeadLights");
  } else if (k == SDLK_p) {
    rt_.input().press_key("pause");
  }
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
        if (!controller_) controller_ = SDL_GameControllerOpen(e.cdevice.which);
        break;
      case SDL_CONTROLLERDEVICEREMOVED:
        if (controller_ && SDL_GameControllerGetJoystick(controller_) &&
            SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller_)) == e.cdevice.which) {
          SDL_GameControllerClose(controller_);
          controller_ = nullptr;
        }
        break;
      case SDL_CONTROLLERBUTTONDOWN:
        switch (e.cbutton.button) {
          case SDL_CONTROLLER_BUTTON_A:
            rt_.input().tap("OpenDoor");
            break;
          case SDL_CONTROLLER_BUTTON_Y:
            rt_.input().tap("HeadLights");
            break;
          case SDL_CONTROLLER_BUTTON_B:
          case SDL_CONTROLLER_BUTTON_BACK:
            rt_.input().press_back();
            break;
          case SDL_CONTROLLER_BUTTON_START:
            rt_.input().tap(opt_.pause_button);
            break;
          default:
            break;
        }
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) has_focus_ = true;
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST && has_focus_ && scene() && !paused()) {
          has_focus_ = false;
          // Leaving the window pauses play the way the pause button does
          // (only a focus the window had: a display without a window
          // manager never gives one, and must not pause a screenshot run).
          const engine::EventSystem* events = scene()->find_service<engine::EventSystem>();
          if (events && events->find_button(opt_.pause_button)) rt_.input().tap(opt_.pause_button);
        }
        break;
      default:
        break;
    }
  }
}

void Window::apply_script(int tick) {
  while (script_next_ < script_.size() && script_[script_next_].tick <= tick) {
    const ScriptStep& s = script_[script_next_++];
    switch (s.kind) {
      case ScriptStep::Kind::Tap:
        rt_.input().tap(s.name);
        break;
      case ScriptStep::Kind::Key:
        rt_.input().press_key(s.name);
        break;
      case ScriptStep::Kind::Back:
        rt_.input().press_back();
        break;
      case ScriptStep::Kind::Drive:
        script_drive_ = s.drive;
        break;
      case ScriptStep::Kind::Click:
        rt_.input().push_pointer({engine::PointerEvent::Kind::Down, s.point, 0});
        rt_.input().push_pointer({engine::PointerEvent::Kind::Up, s.point, 0});
        break;
    }
  }
}

void Window::track_bus(double dt) {
  // The player's vehicle: the one under player control, else the object
  // tagged "Bus" (its speed then comes from how far it moved).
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
    if (engine::GameObject* b = s->find_with_tag("Bus")) {
      bus_ = b->ref();
      bus_last_ = b->position();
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
  on_screen_.set_mode(mode);
  // A bus whose vehicle is not under the player's control (parked at a
  // stop) cannot be driven; a bus without a vehicle is moved by the
  // driving axes directly.
  const engine::GameObject* b = bus_.get();
  const bool drivable = vehicle_ || (b && !b->get_component<vehicle::VehicleController>());
  on_screen_.set_enabled(drivable);
}

bool Window::dialog_open() const {
  // Everything on the dialogs' canvas is a dialog (or the large map).
  const engine::Scene* s = scene();
  const engine::GameObject* dialogs = s ? s->find("Dialogs") : nullptr;
  if (!dialogs || !dialogs->active_in_hierarchy()) return false;
  for (const engine::GameObject* d : dialogs->children())
    if (d->active_in_hierarchy()) return true;
  return false;
}

void Window::feed_drive(double dt) {
  if (controller_) {
    auto axis = [&](SDL_GameControllerAxis a) {
      return static_cast<float>(SDL_GameControllerGetAxis(controller_, a)) / 32767.0f;
    };
    pad_.connected = true;
    pad_.stick_x = dead_zone(axis(SDL_CONTROLLER_AXIS_LEFTX), 0.15f);
    pad_.throttle = dead_zone(axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT), 0.05f);
    pad_.brake = dead_zone(axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT), 0.05f);
    pad_.handbrake =
        SDL_GameControllerGetButton(controller_, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER) != 0;
  } else {
    pad_ = GamepadState{};
  }
  const float target = (keys_.right ? 1.0f : 0.0f) - (keys_.left ? 1.0f : 0.0f);
  key_steer_ = ease_steer(key_steer_, target, dt);
  on_screen_.update(dt);

  // Tilt: the device's accelerometer, else the gamepad's stick, else the
  // keyboard (so tilt steering can be tried on a desktop).
  if (accelerometer_) {
    float g[3] = {0, 0, 0};
    if (SDL_SensorGetData(accelerometer_, g, 3) == 0)
      tilt_ = std::clamp(g[0] / -(SDL_STANDARD_GRAVITY * 0.5f), -1.0f, 1.0f);
  } else if (pad_.connected) {
    tilt_ = pad_.stick_x;
  } else {
    tilt_ = key_steer_;
  }
  // The automated driver's hands are on the wheel: the devices keep off it.
  if (opt_.driver_drives) return;
  rt_.input().set_tilt(tilt_);

  if (script_drive_) {
    rt_.input().set_drive(*script_drive_);
  } else {
    rt_.input().set_drive(combine_drive(keys_, key_steer_, pad_, on_screen_.axes()));
  }
}

void Window::before_tick() {
  apply_script(tick_);
  if (opt_.before_tick) opt_.before_tick(rt_, tick_);
  feed_drive(engine::TickClock::kTick);
}

void Window::after_tick() {
  ++tick_;
  if (rt_.application().quit_requested()) quit_ = true;
  if (scene() != last_scene_) {
    last_scene_ = scene();
    animation_.clear();
    gpu_->minimap.clear();
    audio_.scene_changed();
    bus_.reset();
    bus_speed_ = -1.0f;
    on_screen_.release_all();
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
    const View view = choose_view(*s, size.x / size.y);
    build_draw_list(*s, animation_, view, draw_list_);
    for (const std::string& t : draw_list_.unknown_textures)
      if (reported_.insert("texture:" + t).second)
        std::fprintf(stderr, "frontend: unknown texture \"%s\" drawn plain\n", t.c_str());
    gpu_->scene.draw(draw_list_, s->render_settings(),
                     Viewport{0, 0, static_cast<int>(size.x), static_cast<int>(size.y)});
    // The banner is part of the picture under the game's own widgets: a
    // screen's title stays readable over it and a dialog's backdrop dims it.
    draw_banners(adservices::banners(), *ui_, size);
    on_screen_.draw(*ui_, size);
    UiReport report;
    const bool refresh_maps = frame_ % 2 == 0;  // the map's picture at half the frame rate
    build_scene_ui(*s, size, *ui_, &report,
                   [&](const minimap::MapCanvasController& m, glm::vec2 a, glm::vec2 b, float k) {
                     gpu_->minimap.paint(*s, animation_, m, *ui_, a, b, k, refresh_maps);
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
    if (write_png(opt_.screenshot, static_cast<int>(size.x), static_cast<int>(size.y)))
      std::fprintf(stderr, "frontend: screenshot written to %s\n", opt_.screenshot.c_str());
    else {
      std::fprintf(stderr, "frontend: cannot write screenshot %s\n", opt_.screenshot.c_str());
      screenshot_failed_ = true;
    }
  }
  SDL_GL_SwapWindow(window_);
}

int Window::run() {
  const auto entered = Clock::now();
  if (!opt_.script.empty()) {
    std::string error;
    auto steps = parse_script(opt_.script, &error);
    if (!steps) {
      std::fprintf(stderr, "frontend: %s\n", error.c_str());
      return 1;
    }
    script_ = std::move(*steps);
  }
  std::string error;
  if (!open(&error)) {
    std::fprintf(stderr, "frontend: cannot open the game window: %s\n", error.c_str());
    const bool no_display = !window_;
    shutdown();
    return no_display ? kNoDisplay : 1;
  }
  if (!rt_.scene() && !rt_.scene_load_pending() && rt_.has_scene(opt_.first_scene))
    rt_.load_scene(opt_.first_scene);

  const int frame_limit = opt_.frames > 0 ? opt_.frames : (opt_.screenshot.empty() ? 0 : 1);
  const double step =
      opt_.fixed_step > 0.0 ? opt_.fixed_step : (opt_.screenshot.empty() ? 0.0 : 1.0 / 60.0);
  auto last = Clock::now();
  const double open_ms = std::chrono::duration<double, std::milli>(last - entered).count();
  double first_frame_ms = -1.0, since_open_ms = -1.0;
  int frame = 0;
  auto measure_from = last;
  int measured_frames = 0;
  next_frame_ = last;

  while (!quit_) {
    const auto now = Clock::now();
    double dt = std::chrono::duration<double>(now - last).count();
    last = now;
    if (step > 0.0) dt = step;

    handle_events();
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
    update_controls_mode();
    Listener listener;
    if (scene()) {
      const View v = choose_view(*scene(), 1.0f);
      listener.position = v.position;
      listener.right = glm::normalize(glm::cross(v.forward, glm::vec3(0, 1, 0)));
    }
    audio_.update(scene(), listener, bus_speed_, paused());

    ++frame;
    frame_ = frame;
    const bool last_frame = frame_limit > 0 && frame >= frame_limit;
    render(last_frame && !opt_.screenshot.empty());
    if (frame == 1) {
      first_frame_ms = process_age_ms();
      since_open_ms = std::chrono::duration<double, std::milli>(Clock::now() - entered).count();
    }
    if (frame == 30) measure_from = Clock::now();
    if (frame > 30) ++measured_frames;
    if (last_frame) break;
    pace();
  }
  if (screenshot_failed_) return 1;

  if (opt_.stats || std::getenv("KERBSIDE_WINDOW_STATS")) {
    const double secs = std::chrono::duration<double>(Clock::now() - measure_from).count();
    char pacing[64];
    if (pacing_ == Pacing::Vsync)
      std::snprintf(pacing, sizeof pacing, "vsync");
    else if (pacing_ == Pacing::Capped)
      std::snprintf(pacing, sizeof pacing, "capped at %.0f Hz", cap_hz_);
    else
      std::snprintf(pacing, sizeof pacing, "uncapped");
    std::printf(
        "frontend: %d frames drawn (%s), %.1f fps after warm-up; %d game ticks (%.1f s of game "
        "logic at 60 Hz); first frame %.0f ms after process start (%.0f ms after the window code "
        "began, %.0f ms of it opening); %d meshes drawn in %d draw calls last frame; peak memory "
        "%.1f MB\n",
        frame, pacing, measured_frames > 0 && secs > 0 ? measured_frames / secs : 0.0, tick_,
        tick_ * engine::TickClock::kTick, first_frame_ms, since_open_ms, open_ms,
        draw_list_.stats.meshes - draw_list_.stats.culled, gpu_->scene.draw_calls(),
        static_cast<double>(peak_rss_kb()) / 1024.0);
    std::fflush(stdout);
  }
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
    Window w(options);
    code = w.run();
  }
  SDL_Quit();
  return code;
}

}  // namespace frontend
