/*
 * Builds objects in a scene the caller passes in, handing back references to what the scene holds.
 * Solid objects go through thing, which creates the object, places it and has mesh attach its
 * renderer; bus and street are made of such calls. The two canvas builders create UI objects
 * directly and lay them out with rect transforms. street, hud and dialog each hold a building
 * guard for their whole run, while mesh, thing and bus take none and work under their caller's.
 */
#pragma once
// Small scenes built in code for the render tests: a street with a bus, and
// a menu-like canvas. They use only the engine's render and UI model.

#include <string>

#include <glm/glm.hpp>

#include "engine/anim/animator.hpp"
#include "engine/core/render_model.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/scene_marks.hpp"
#include "engine/ui/ui.hpp"

namespace fixture {

inline engine::MeshRenderer& mesh(engine::GameObject& o, engine::MeshShape shape, glm::vec3 size,
                                  glm::vec4 color, const std::string& texture = "") {
  auto& m = o.add_component<engine::MeshRenderer>();
  m.shape = shape;
  m.size = size;
  m.material.color = color;
  m.material.texture = texture;
  return m;
}

// The position is local, so it counts from the parent when one is given. Size goes to the renderer
// and not to the object's scale, so children keep their own dimensions: the 11 m bus body does not
// stretch its windows.
inline engine::GameObject& thing(engine::Scene& s, const std::string& name, glm::vec3 at,
                                 engine::MeshShape shape, glm::vec3 size, glm::vec4 color,
                                 const std::string& texture = "",
                                 engine::GameObject* parent = nullptr) {
  engine::GameObject& o = s.create(name, parent);
  o.set_local_position(at);
  mesh(o, shape, size, color, texture);
  return o;
}

// A bus: body, windows, wheels, a door that the animator opens, headlights.
inline engine::GameObject& bus(engine::Scene& s, glm::vec3 at, bool lights_on) {
  using engine::MeshShape;
  // Child offsets count from the centre of this body, whose faces lie at x = ±1.25, y = ±1.3 and z
  // = ±5.5, with the front toward +z.
  engine::GameObject& b =
      thing(s, "Bus", at, MeshShape::Box, {2.5f, 2.6f, 11.0f}, {0.95f, 0.75f, 0.1f, 1});
  b.set_tag("Bus");
  b.add_component<engine::PlayerVehicleMark>();
  b.add_component<engine::Animator>();
  // At 2.55 wide, the glass stands 0.025 out of the body on each side, so the two surfaces never
  // share a depth.
  thing(s, "Windows", {0, 0.55f, 0.2f}, MeshShape::Box, {2.55f, 0.9f, 9.6f}, {0.3f, 0.45f, 0.6f, 1},
        "glass", &b);
  thing(s, "Roof", {0, 1.35f, 0}, MeshShape::Box, {2.3f, 0.12f, 10.6f}, {0.9f, 0.9f, 0.9f, 1}, "",
        &b);
  // A child of its own so that it can move apart from the body. Its outer face is at x = 1.27 +
  // 0.03 = 1.30, in front of the glass at 1.275, which it partly overlaps.
  thing(s, "FrontDoor", {1.27f, -0.2f, 4.3f}, MeshShape::Box, {0.06f, 2.0f, 1.2f},
        {0.2f, 0.25f, 0.3f, 1}, "", &b);
  for (float z : {-3.6f, 3.4f})
    for (float x : {-1.15f, 1.15f}) {
      // The cylinder's axis is y, so the size means 1 m across and 0.35 thick; the quarter turn
      // about z then lays the axis across the bus.
      engine::GameObject& w = thing(s, "Wheel", {x, -1.1f, z}, MeshShape::Cylinder,
                                    {1.0f, 0.35f, 1.0f}, {0.1f, 0.1f, 0.1f, 1}, "", &b);
      w.set_local_rotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1)));
    }
  // Both lamps hang under one object so that a single set_active switches their glowing boxes and
  // their lights together.
  engine::GameObject& lights = s.create("HeadLights", &b);
  lights.set_local_position({0, -0.6f, 5.55f});
  for (float x : {-0.9f, 0.9f}) {
    engine::GameObject& lamp = thing(s, "Lamp", {x, 0, 0}, MeshShape::Box, {0.4f, 0.25f, 0.1f},
                                     {1, 1, 0.85f, 1}, "", &lights);
    lamp.get_component<engine::MeshRenderer>()->material.emissive = 1.0f;
    auto& l = lamp.add_component<engine::Light>();
    // A spot angle makes this a spot light, which the draw list keeps by day; point lights count
    // only at night.
    l.spot_angle = 70.0f;
    l.range = 40.0f;
    l.intensity = 2.0f;
  }
  lights.set_active(lights_on);
  return b;
}

// A street corner in daylight (or at night), a bus in the middle and a
// camera behind it.
inline void street(engine::Scene& s, bool night) {
  using engine::MeshShape;
  // Held in a named variable so that it lasts to the end of the function and also covers the
  // objects made inside bus.
  auto guard = s.building();
  auto& look = s.render_settings();
  look.fog = true;
  look.fog_start = 60.0f;
  look.fog_end = 260.0f;
  look.night = night;
  thing(s, "Ground", {0, -0.05f, 0}, MeshShape::Plane, {600, 1, 600}, {1, 1, 1, 1}, "grass");
  // Flat surfaces that overlap get slightly different heights (ground -0.05, road 0, crossing
  // 0.01, parking marker 0.03), or they would flicker through each other.
  thing(s, "Road", {0, 0.0f, 0}, MeshShape::Plane, {12, 1, 400}, {1, 1, 1, 1}, "road");
  thing(s, "CrossRoad", {0, 0.01f, 60}, MeshShape::Plane, {400, 1, 12}, {1, 1, 1, 1}, "road");
  for (float x : {-8.0f, 8.0f})
    thing(s, "Sidewalk", {x, 0.1f, 0}, MeshShape::Box, {4, 0.2f, 400}, {1, 1, 1, 1}, "sidewalk");
  const glm::vec4 walls[] = {
      {0.85f, 0.72f, 0.6f, 1}, {0.7f, 0.75f, 0.82f, 1}, {0.9f, 0.88f, 0.8f, 1}};
  int i = 0;
  for (float z = -40.0f; z < 300.0f; z += 26.0f)
    for (float x : {-22.0f, 22.0f}) {
      // Repeatable variety without random numbers: i = 0 to 4 gives heights 12, 24, 36, 18 and 30,
      // then repeats. Placing the centre at h / 2 stands each box on y = 0.
      const float h = 12.0f + static_cast<float>((i * 7) % 5) * 6.0f;
      thing(s, "Building", {x, h * 0.5f, z}, MeshShape::Box, {18, h, 20}, walls[i % 3], "building");
      ++i;
    }
  for (float z = -30.0f; z < 200.0f; z += 15.0f)
    for (float x : {-12.5f, 12.5f}) {
      engine::GameObject& trunk = thing(s, "Tree", {x, 1.2f, z}, MeshShape::Cylinder,
                                        {0.35f, 2.4f, 0.35f}, {0.45f, 0.3f, 0.2f, 1}, "wood");
      // The offset counts from the trunk's centre at 1.2, so the crown is centred at 3.4 and spans
      // 1.9 to 4.9, overlapping the trunk's top at 2.4.
      thing(s, "Crown", {0, 2.2f, 0}, MeshShape::Sphere, {2.6f, 3.0f, 2.6f}, {0.3f, 0.6f, 0.25f, 1},
            "foliage", &trunk);
    }
  thing(s, "Water", {-60, 0.02f, 120}, MeshShape::Plane, {60, 1, 80}, {0.6f, 0.8f, 1, 0.85f},
        "water");
  thing(s, "Car", {3.0f, 0.8f, 40}, MeshShape::Box, {1.8f, 1.4f, 4.2f}, {0.8f, 0.1f, 0.1f, 1});
  thing(s, "Car", {-3.0f, 0.8f, 25}, MeshShape::Box, {1.8f, 1.4f, 4.2f}, {0.1f, 0.3f, 0.8f, 1});
  engine::GameObject& marker = thing(s, "ParkingMarker", {3.0f, 0.03f, 18}, MeshShape::Plane,
                                     {3, 1, 12}, {1, 1, 1, 0.8f}, "parking");
  marker.get_component<engine::MeshRenderer>()->material.unlit = true;
  // The wheels reach 1.1 + 0.5 = 1.6 below the bus centre, so this height rests them on the road
  // at y = 0.
  bus(s, {3.0f, 1.6f, 8.0f}, night);
  engine::GameObject& cam = s.create("Main Camera");
  cam.set_local_position({3.0f, 7.0f, -10.0f});
  // Comes after the position, since the direction to the target depends on where the camera
  // stands.
  cam.look_at({3.0f, 2.0f, 14.0f});
  auto& c = cam.add_component<engine::Camera>();
  c.is_main = true;
  c.far_clip = 400.0f;
}

// A HUD-like canvas: a clock label, a fuel bar half full, a red health bar,
// a door button, a dimmed panel with a title.
inline void hud(engine::Scene& s) {
  auto guard = s.building();
  engine::GameObject& root = s.create("Canvas");
  root.add_component<engine::Canvas>();
  root.add_component<engine::RectTransform>().stretch();
  // Both anchors are the same point, so size_delta is the widget's full size and pos its offset
  // from that point. Without a parent the widget hangs on the canvas.
  auto widget = [&](const std::string& name, glm::vec2 anchor, glm::vec2 pos, glm::vec2 size,
                    engine::GameObject* parent = nullptr) -> engine::GameObject& {
    engine::GameObject& o = s.create(name, parent ? parent : &root);
    auto& rt = o.add_component<engine::RectTransform>();
    rt.anchor_min = rt.anchor_max = anchor;
    rt.anchored_position = pos;
    rt.size_delta = size;
    return o;
  };
  engine::GameObject& clock = widget("Clock", {0.5f, 1.0f}, {0, -40}, {300, 60});
  auto& t = clock.add_component<engine::Text>();
  t.text = "02:30";
  t.font_size = 48;
  t.bold = true;
  engine::GameObject& fuel_back = widget("FuelBack", {0.0f, 1.0f}, {170, -40}, {300, 30});
  fuel_back.add_component<engine::Image>().color = {0, 0, 0, 0.6f};
  // Same anchor, offset and size as FuelBack and created after it, so the dark back shows where
  // the half-filled bar ends.
  engine::GameObject& fuel = widget("FuelBar", {0.0f, 1.0f}, {170, -40}, {300, 30});
  auto& fi = fuel.add_component<engine::Image>();
  fi.color = {0.1f, 0.85f, 0.2f, 1};
  fi.fill = engine::Image::Fill::Horizontal;
  fi.set_fill_amount(0.5f);
  engine::GameObject& health = widget("HealthBar", {0.0f, 1.0f}, {170, -85}, {300, 30});
  auto& hi = health.add_component<engine::Image>();
  hi.color = {0.9f, 0.1f, 0.1f, 1};
  hi.sprite = "bar";
  engine::GameObject& door = widget("OpenDoor", {1.0f, 0.0f}, {-120, 120}, {160, 160});
  auto& di = door.add_component<engine::Image>();
  di.sprite = "circle";
  di.color = {0.1f, 0.4f, 0.95f, 1};
  door.add_component<engine::Button>();
  // With the button as parent, the centre anchor means the middle of the button and not of the
  // screen.
  engine::GameObject& icon = widget("Icon", {0.5f, 0.5f}, {0, 0}, {90, 90}, &door);
  icon.add_component<engine::Image>().sprite = "door";
}

// A dialog: a backdrop dimming the screen and a white panel with a title.
inline engine::GameObject& dialog(engine::Scene& s, const std::string& title) {
  auto guard = s.building();
  engine::GameObject& root = s.create("DialogCanvas");
  root.add_component<engine::Canvas>().sort_order = 5;
  root.add_component<engine::RectTransform>().stretch();
  engine::GameObject& back = s.create("Backdrop", &root);
  back.add_component<engine::RectTransform>().stretch();
  back.add_component<engine::Image>().color = {0, 0, 0, 0.6f};
  engine::GameObject& panel = s.create("Panel", &root);
  auto& rt = panel.add_component<engine::RectTransform>();
  rt.size_delta = {640, 400};
  auto& img = panel.add_component<engine::Image>();
  img.sprite = "panel";
  engine::GameObject& label = s.create("Title", &panel);
  auto& lrt = label.add_component<engine::RectTransform>();
  // The anchors span the panel's top edge, so a zero width delta gives the label the panel's full
  // 640, while 80 is its plain height.
  lrt.anchor_min = {0, 1};
  lrt.anchor_max = {1, 1};
  lrt.size_delta = {0, 80};
  lrt.anchored_position = {0, -60};
  auto& text = label.add_component<engine::Text>();
  text.text = title;
  text.color = {0.1f, 0.1f, 0.15f, 1};
  text.font_size = 44;
  text.bold = true;
  // The root holds the backdrop and the panel, so the caller can switch or move the whole dialog
  // through it.
  return root;
}

}  // namespace fixture
