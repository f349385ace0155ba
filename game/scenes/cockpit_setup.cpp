#include "game/scenes/cockpit_setup.hpp"

#include <string>

#include "engine/core/render_model.hpp"
#include "engine/ui/ui.hpp"
#include "game/hud/dashboard.hpp"
#include "game/hud/speedometer.hpp"
#include "game/mission/game_controller.hpp"
#include "game/scenes/game_scenes.hpp"
#include "game/scenes/looks.hpp"
#include "game/scenes/ui_kit.hpp"
#include "packages/vehicle/camera_views.hpp"

namespace scenes {

namespace {

using engine::GameObject;
using engine::Scene;

const glm::vec4 kDashPanel{0.07f, 0.075f, 0.09f, 0.94f};

// A mirror's camera: small, near-sighted, seen only through its panel.
GameObject& mirror_camera(Scene& scene, const std::string& name) {
  auto& o = scene.create(name);
  auto& cam = o.add_component<engine::Camera>();
  cam.offscreen = true;
  cam.field_of_view = 36.0f;
  cam.near_clip = 0.3f;
  cam.far_clip = 140.0f;
  cam.set_enabled(false);
  return o;
}

// A mirror's panel: a dark housing round the picture of `camera`.
void mirror_panel(Scene& scene, GameObject& parent, const std::string& name, glm::vec2 anchor,
                  glm::vec2 pos, GameObject& camera) {
  auto& housing = ui::anchored(scene, parent, name, anchor, pos, {200, 108});
  ui::image(housing, {0.05f, 0.05f, 0.06f, 1.0f}, "rounded").raycast_target = false;
  auto& glass = ui::rect(scene, housing, name + "Glass", {0, 0}, {186, 94});
  auto& picture = glass.add_component<engine::CameraImage>();
  picture.camera = &camera;
  picture.resolution = {168, 84};
  picture.refresh_frames = 2;
}

GameObject& gauge(Scene& scene, GameObject& parent, const std::string& name, glm::vec2 pos,
                  glm::vec2 size, const glm::vec4& color, engine::Ref<engine::Image>& out) {
  auto& frame = ui::rect(scene, parent, name + "Frame", pos, size);
  ui::image(frame, {1, 1, 1, 0.15f}, "bar").raycast_target = false;
  auto& fill = ui::image(ui::full(scene, frame, name), color, "bar");
  fill.fill = engine::Image::Fill::Horizontal;
  fill.raycast_target = false;
  out = &fill;
  return frame;
}

engine::Image& lamp(Scene& scene, GameObject& parent, const std::string& name, glm::vec2 pos,
                    float size, const std::string& sprite) {
  auto& img = ui::image(ui::rect(scene, parent, name, pos, {size, size}), ui::kWhite, sprite);
  img.raycast_target = false;
  return img;
}

// The instruments at the bottom middle, over the dashboard's hood.
GameObject& build_dashboard(Scene& scene, GameObject& canvas, GameController& gc) {
  auto& panel = ui::anchored(scene, canvas, "Dashboard", {0.5f, 0}, {0, 0}, {620, 134});
  ui::image(panel, kDashPanel, "panel").raycast_target = false;
  auto& dash = panel.add_component<Dashboard>();
  dash.controller = &gc;
  auto& meter = panel.add_component<Speedometer>();
  meter.controller = &gc;
  meter.speed_text =
      &ui::label(scene, panel, "DashSpeedText", "0 km/h", {-20, 34}, {200, 50}, 36.0f);
  meter.gear_text = &ui::label(scene, panel, "DashGearText", "D", {95, 34}, {40, 50}, 34.0f,
                               {0.3f, 0.85f, 1.0f, 1.0f});
  gauge(scene, panel, "DashSpeedGauge", {0, -4}, {230, 14}, {0.3f, 0.85f, 1.0f, 1.0f},
        dash.speed_gauge);
  // Fuel on the left, health on the right, the door lamp between them.
  lamp(scene, panel, "DashFuelIcon", {-262, -40}, 30, "fuel");
  gauge(scene, panel, "DashFuelGauge", {-160, -40}, {160, 18}, {0.95f, 0.8f, 0.2f, 1.0f},
        dash.fuel_gauge);
  gauge(scene, panel, "DashHealthGauge", {160, -40}, {160, 18}, {0.3f, 0.85f, 0.35f, 1.0f},
        dash.health_gauge);
  lamp(scene, panel, "DashHealthIcon", {262, -40}, 30, "health");
  dash.door_lamp = &lamp(scene, panel, "DashDoorLamp", {0, -42}, 40, "door");
  // The indicators at the panel's ends, pointing their way.
  dash.left_lamp = &lamp(scene, panel, "DashLeftLamp", {-255, 34}, 52, "arrow_left");
  dash.right_lamp = &lamp(scene, panel, "DashRightLamp", {255, 34}, 52, "arrow_right");
  return panel;
}

}  // namespace

void build_camera_views(Scene& scene, GameObject& rig, GameObject& hud, GameController& gc) {
  auto& views = rig.add_component<vehicle::CameraViews>();
  GameObject& left = mirror_camera(scene, "MirrorLeftCamera");
  GameObject& right = mirror_camera(scene, "MirrorRightCamera");
  views.mirrors.push_back({&left, "MirrorLeftEye"});
  views.mirrors.push_back({&right, "MirrorRightEye"});
  views.hidden_from_seat = kWindscreenCornerParts;

  // Under the HUD: its clock, bars and buttons stay on top of the cockpit.
  auto& cockpit = ui::canvas(scene, "Cockpit", -1);
  build_dashboard(scene, cockpit, gc);
  // The mirrors either side of the road ahead: below the bars, the route
  // panel and the on-screen signal buttons, clear of the minimap and the
  // door button.
  mirror_panel(scene, cockpit, "MirrorLeft", {0, 1}, {300, -336}, left);
  mirror_panel(scene, cockpit, "MirrorRight", {1, 1}, {-300, -336}, right);
  cockpit.set_active(false);
  views.cockpit_parts.push_back(&cockpit);
  if (GameObject* speedometer = hud.find_child("Speedometer"))
    views.chase_parts.push_back(speedometer);

  // The camera button, left of the coins, clear of the on-screen signal
  // buttons; C and the pad's left shoulder tap it.
  auto& button = ui::button(
      scene, hud, buttons::kCamera, "View", {0, 0}, {76, 76}, [&views] { views.Cycle(); },
      ui::kButtonGrey);
  auto* rect = button.get_component<engine::RectTransform>();
  rect->anchor_min = rect->anchor_max = rect->pivot = {1, 1};
  rect->anchored_position = {-330, -14};
}

}  // namespace scenes
