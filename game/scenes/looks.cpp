#include "game/scenes/looks.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/core/render_model.hpp"
#include "game/scenes/build_kit.hpp"

namespace scenes {
namespace {

using engine::MeshShape;

constexpr float kPi = 3.14159265f;
const glm::vec4 kRubber{0.07f, 0.07f, 0.08f, 1.0f};
const glm::vec4 kTrim{0.13f, 0.13f, 0.15f, 1.0f};
const glm::vec4 kInterior{0.2f, 0.21f, 0.24f, 1.0f};
const glm::vec4 kDoorway{0.06f, 0.065f, 0.08f, 1.0f};
const glm::vec4 kIndicatorDark{0.5f, 0.29f, 0.06f, 1.0f};  // SignalLamps::kDark

glm::vec4 shade(const glm::vec3& c, float k) {
  return glm::vec4(glm::clamp(c * k, 0.0f, 1.0f), 1.0f);
}

engine::MeshRenderer& renderer(engine::GameObject& o) {
  return *o.get_component<engine::MeshRenderer>();
}

void glow(engine::GameObject& o, float day, float night) {
  auto& m = renderer(o).material;
  m.emissive = day;
  m.night_emissive = night;
}

// Parts of one object, all sized in metres in its frame.
struct Parts {
  engine::Scene& scene;
  engine::GameObject* parent;
  std::string prefix;

  engine::GameObject& add(const std::string& name, MeshShape shape, glm::vec3 size,
                          glm::vec3 centre, const glm::vec4& color,
                          const std::string& texture = "") {
    auto& o = mesh(scene, parent, prefix + name, shape, size, centre, color, texture);
    renderer(o).cast_shadow = false;
    return o;
  }
  engine::GameObject& box(const std::string& name, glm::vec3 size, glm::vec3 centre,
                          const glm::vec4& color, const std::string& texture = "") {
    return add(name, MeshShape::Box, size, centre, color, texture);
  }
  // A cylinder lying across the object (its axis along x).
  engine::GameObject& disc(const std::string& name, float diameter, float width, glm::vec3 centre,
                           const glm::vec4& color) {
    auto& o = add(name, MeshShape::Cylinder, {diameter, width, diameter}, centre, color);
    o.set_local_rotation(glm::angleAxis(kPi * 0.5f, glm::vec3(0, 0, 1)));
    return o;
  }
  // A box with rounded vertical edges of radius `r`: two crossed boxes and a
  // post at each corner. `grow` pushes every face out (stripes on a body).
  void rounded(const std::string& name, glm::vec2 footprint, float r, float y0, float y1,
               const glm::vec4& color, float grow = 0.0f, float z = 0.0f,
               const std::string& texture = "") {
    const float w = footprint.x, l = footprint.y, h = y1 - y0, yc = (y0 + y1) * 0.5f;
    box(name + "Long", {w + 2 * grow, h, l - 2 * r}, {0, yc, z}, color, texture);
    box(name + "Wide", {w - 2 * r, h, l + 2 * grow}, {0, yc, z}, color, texture);
    int k = 0;
    for (int sx = -1; sx <= 1; sx += 2)
      for (int sz = -1; sz <= 1; sz += 2)
        add(name + "Corner" + std::to_string(++k), MeshShape::Cylinder,
            {2 * (r + grow), h, 2 * (r + grow)}, {sx * (w * 0.5f - r), yc, z + sz * (l * 0.5f - r)},
            color, texture);
  }
};

// --- buses ---------------------------------------------------------------------

struct BusShape {
  float radius = 0.3f;      // corner rounding
  float bottom = 0.32f;     // underside of the body
  float belt = 1.05f;       // bottom of the side windows
  float window_top = 2.6f;  // top of the side windows (lower deck)
  float upper_bottom = 0;   // double-decker: the upper deck's windows
  float upper_top = 0;
  float screen_bottom = 0.9f;  // bottom of the windscreen
  bool roof_pods = false;      // batteries on an electric bus's roof
  bool luggage = false;        // a coach's luggage lockers
  bool roof_unit = true;       // air conditioning on the roof
  float pillar_pitch = 1.35f;
  glm::vec4 pillar{0.0f};  // pillar colour; zero alpha: the body's
};

BusShape shape_of(const content::Bus& bus) {
  const float h = bus.size.y;
  BusShape s;
  const std::string& kind = bus.look.kind;
  s.window_top = h - 0.45f;
  if (kind == "midi") {
    s.radius = 0.45f;
    s.screen_bottom = 0.75f;
    s.window_top = h - 0.4f;
    s.pillar_pitch = 1.25f;
  } else if (kind == "long") {
    s.window_top = h - 0.5f;
    s.pillar_pitch = 1.45f;
  } else if (kind == "electric") {
    s.radius = 0.38f;
    s.belt = 0.95f;
    s.screen_bottom = 0.7f;
    s.window_top = h - 0.42f;
    s.roof_pods = true;
    s.roof_unit = false;
    s.pillar = kTrim;
  } else if (kind == "coach") {
    s.radius = 0.25f;
    s.bottom = 0.4f;
    s.belt = 1.55f;
    s.screen_bottom = 1.0f;
    s.window_top = h - 0.32f;
    s.luggage = true;
    s.pillar = kTrim;
    s.pillar_pitch = 1.6f;
  } else if (kind == "double_decker") {
    s.belt = 1.05f;
    s.window_top = 1.95f;
    s.upper_bottom = 2.45f;
    s.upper_top = h - 0.32f;
    s.screen_bottom = 0.95f;
    s.roof_unit = false;
  }
  return s;
}

// Side windows between pillars along one side, leaving the doors open.
void side_pillars(Parts& p, const content::Bus& bus, const BusShape& s, float side, float y0,
                  float y1, const std::vector<float>& doors, const std::string& name) {
  const float w = bus.size.x, l = bus.size.z;
  const float front = l * 0.5f - s.radius - 0.1f, back = -l * 0.5f + s.radius + 0.1f;
  const int bays = std::max(2, static_cast<int>(std::round((front - back) / s.pillar_pitch)));
  const glm::vec4 color = s.pillar.a > 0.0f ? s.pillar : rgba(bus.look.body);
  for (int i = 1; i < bays; ++i) {
    const float z = front - (front - back) * static_cast<float>(i) / static_cast<float>(bays);
    bool in_door = false;
    for (float d : doors) in_door = in_door || std::abs(z - d) < bus.doors.width * 0.5f + 0.2f;
    if (side > 0 && in_door) continue;
    p.box(name + std::to_string(i), {0.05f, y1 - y0, 0.13f},
          {side * (w * 0.5f - 0.015f), (y0 + y1) * 0.5f, z}, color);
  }
}

void livery_stripes(Parts& p, const content::Bus& bus, const BusShape& s) {
  const glm::vec2 fp{bus.size.x, bus.size.z};
  const glm::vec4 stripe = rgba(bus.look.stripe), accent = rgba(bus.look.accent);
  const std::string& kind = bus.look.stripes;
  const float y = s.belt - 0.18f;
  if (kind == "band") {
    p.rounded("StripeBand", fp, s.radius, y - 0.12f, y + 0.1f, stripe, 0.012f);
    if (s.upper_bottom > 0.0f)
      p.rounded("StripeUpper", fp, s.radius, s.upper_bottom - 0.2f, s.upper_bottom - 0.08f, accent,
                0.012f);
  } else if (kind == "double") {
    p.rounded("StripeTop", fp, s.radius, y - 0.02f, y + 0.1f, stripe, 0.012f);
    p.rounded("StripeLow", fp, s.radius, y - 0.3f, y - 0.16f, accent, 0.012f);
  } else if (kind == "sweep") {
    // A band along each side that rises towards the back, over a straight one.
    p.rounded("StripeBand", fp, s.radius, y - 0.05f, y + 0.07f, stripe, 0.012f);
    const float run = bus.size.z - 2.0f * s.radius - 1.0f;
    const float rise = std::min(0.9f, s.belt - s.bottom - 0.1f);
    const float tilt = std::atan2(rise, run);
    for (int side = -1; side <= 1; side += 2) {
      auto& sweep = p.box(
          side < 0 ? "SweepLeft" : "SweepRight", {0.02f, 0.3f, std::sqrt(run * run + rise * rise)},
          {side * (bus.size.x * 0.5f + 0.008f), s.bottom + 0.25f + rise * 0.5f, -0.3f}, accent);
      sweep.set_local_rotation(glm::angleAxis(tilt, glm::vec3(1, 0, 0)));
    }
  }
}

void wheel(Parts& p, const std::string& name, glm::vec3 at, float radius, float side,
           const glm::vec4& hub) {
  auto& pivot = p.scene.create(name, p.parent);
  pivot.set_local_position(at);
  // The parts' names must not start with "Wheel": only the pivot turns.
  Parts w{p.scene, &pivot, ""};
  w.disc("Tyre" + name, 2.0f * radius, 0.32f, {0, 0, 0}, kRubber);
  w.disc("Hub" + name, 1.15f * radius, 0.34f, {side * 0.005f, 0, 0}, hub);
  // Spokes across the hub, so a turning wheel is seen to turn.
  w.box("Spoke" + name, {0.36f, 0.16f, 1.05f * radius}, {0, 0, 0}, shade(glm::vec3(hub), 0.55f));
}

void bus_lights(Parts& p, const content::Bus& bus, const BusShape& s) {
  const float w = bus.size.x, l = bus.size.z;
  const float front = l * 0.5f + 0.012f, back = -l * 0.5f - 0.012f;
  const float lamp_y = s.bottom + 0.42f;
  for (int side = -1; side <= 1; side += 2) {
    const std::string lr = side < 0 ? "Left" : "Right";
    glow(p.box("HeadLamp" + lr, {0.42f, 0.2f, 0.04f}, {side * (w * 0.5f - 0.42f), lamp_y, front},
               {0.92f, 0.92f, 0.86f, 1.0f}),
         0.25f, 0.7f);
    // Indicators: dark amber glass; the bus's signal lamps light them.
    p.box("IndicatorFront" + lr, {0.14f, 0.12f, 0.04f}, {side * (w * 0.5f - 0.14f), lamp_y, front},
          kIndicatorDark);
    glow(p.box("TailLight" + lr, {0.22f, 0.42f, 0.04f}, {side * (w * 0.5f - 0.2f), lamp_y, back},
               {0.6f, 0.05f, 0.05f, 1.0f}),
         0.15f, 0.75f);
    glow(p.box("BrakeLight" + lr, {0.22f, 0.16f, 0.04f},
               {side * (w * 0.5f - 0.2f), lamp_y + 0.32f, back}, {0.85f, 0.08f, 0.06f, 1.0f}),
         0.1f, 0.25f);
    // Above the brake light, where a driver behind (and the camera, over the
    // speedometer) sees it.
    p.box("IndicatorRear" + lr, {0.22f, 0.14f, 0.04f},
          {side * (w * 0.5f - 0.2f), lamp_y + 0.5f, back}, kIndicatorDark);
  }
}

// The sign texture's line of letters fills the lower half of its square;
// across a face of this size it repeats so a letter is as wide as it is on a
// square face: upright, round dots on every sign. A box's faces run their u
// from the viewer's right to left, so it runs backwards here, with the line
// starting at the sign's left edge, or every sign would read mirrored.
void sign_face(engine::GameObject& sign, float width, float height) {
  const float repeats = 0.5f * width / height;
  auto& material = renderer(sign).material;
  material.texture_scale = {-repeats, 0.5f};
  material.texture_offset = {repeats, 0.0f};
  glow(sign, 0.85f, 1.0f);
}

void destination_signs(Parts& p, const content::Bus& bus, const BusShape& s) {
  const float w = bus.size.x, l = bus.size.z, h = bus.size.y;
  const float top = s.upper_bottom > 0.0f ? s.upper_bottom : h;
  const float y = s.window_top + (top - s.window_top) * 0.5f;
  const float sign_h = std::min(0.3f, (top - s.window_top) * 0.7f);
  const glm::vec4 amber{1.0f, 0.68f, 0.15f, 1.0f};
  const float front_w = w - 2.0f * s.radius - 0.3f, rear_w = 0.7f, side_l = 1.4f;
  sign_face(
      p.box("DestinationSign", {front_w, sign_h, 0.03f}, {0, y, l * 0.5f + 0.014f}, amber, "sign"),
      front_w, sign_h);
  sign_face(
      p.box("RouteNumberRear", {rear_w, sign_h, 0.03f}, {0, y, -l * 0.5f - 0.014f}, amber, "sign"),
      rear_w, sign_h);
  sign_face(
      p.box("SideSign", {0.03f, sign_h * 0.8f, side_l},
            {w * 0.5f + 0.012f, y, l * 0.5f - 1.3f - bus.doors.width * 0.5f - 1.0f}, amber, "sign"),
      side_l, sign_h * 0.8f);
}

}  // namespace

std::vector<float> door_centres(const content::Bus& bus) {
  const float l = bus.size.z, wb = bus.driving.wheelbase, dw = bus.doors.width;
  const float r = bus.driving.wheel_radius;
  std::vector<float> out;
  // Ahead of the front wheels, one in the middle, one in the rear overhang.
  out.push_back(l * 0.5f - 1.3f);
  const float middle = bus.doors.count >= 3 ? 0.4f : -0.4f;
  if (bus.doors.count >= 2) out.push_back(middle);
  if (bus.doors.count >= 3)
    out.push_back(std::min(-wb * 0.5f - r - 0.25f - dw * 0.5f, -l * 0.5f + dw * 0.5f + 0.4f));
  if (bus.doors.count >= 4) out.push_back(l * 0.25f);
  return out;
}

void build_bus_cockpit(engine::Scene& scene, engine::GameObject& root, const content::Bus& bus) {
  const BusShape s = shape_of(bus);
  const float w = bus.size.x, h = bus.size.y, l = bus.size.z;
  Parts p{scene, &root, "Cockpit"};
  // The seat is on the left, away from the doors; the eye sits half a metre
  // under the top of the windscreen, which is where a driver's eye is.
  const glm::vec3 eye{-w * 0.5f + 0.75f, s.window_top - 0.5f, l * 0.5f - 0.95f};
  const glm::vec4 dash{0.14f, 0.15f, 0.17f, 1.0f};
  // The dashboard across the front, and the instruments' hood before the
  // driver, under the line to the road.
  const float dash_bottom = s.screen_bottom - 0.3f;
  const float dash_top = std::max(dash_bottom + 0.1f, eye.y - 0.55f);
  p.box("Dash", {w - 0.2f, dash_top - dash_bottom, 0.8f},
        {0, (dash_top + dash_bottom) * 0.5f, l * 0.5f - 0.5f}, dash);
  p.box("Hood", {1.0f, 0.2f, 0.35f}, {eye.x, eye.y - 0.5f, eye.z + 0.6f},
        {0.09f, 0.095f, 0.11f, 1.0f});
  // The windscreen's frame: the header above it and the corner posts.
  // Up to the roof, or to the upper deck's floor on a double-decker, whose
  // own windscreen stays clear.
  const float header_top = s.upper_bottom > 0.0f ? s.upper_bottom : h - 0.1f;
  const float header_bottom = std::min(eye.y + 0.33f, header_top - 0.1f);
  p.box("Header", {w - 0.1f, header_top - header_bottom, 0.3f},
        {0, (header_top + header_bottom) * 0.5f, l * 0.5f - 0.2f}, kInterior);
  for (int side = -1; side <= 1; side += 2)
    p.box(side < 0 ? "PostLeft" : "PostRight", {0.12f, header_top - s.screen_bottom, 0.12f},
          {side * (w * 0.5f - 0.1f), (header_top + s.screen_bottom) * 0.5f, l * 0.5f - 0.1f},
          kInterior);

  auto mark = [&](const std::string& name, const glm::vec3& at, const glm::vec3& looking_at) {
    auto& o = scene.create(name, &root);
    o.set_local_position(at);
    // +z along the look, +y up (as the rig's own look_at turns it).
    const glm::vec3 f = glm::normalize(looking_at - at);
    const glm::vec3 r = glm::normalize(glm::cross(glm::vec3(0, 1, 0), f));
    o.set_local_rotation(glm::normalize(glm::quat_cast(glm::mat3(r, glm::cross(f, r), f))));
    return &o;
  };
  mark("CockpitEye", eye, eye + glm::vec3(0.0f, -0.1f, 1.0f));
  // Each mirror looks back along its flank, turned a little out and down.
  for (int side = -1; side <= 1; side += 2) {
    const glm::vec3 at{side * (w * 0.5f + 0.45f), s.window_top - 0.35f, l * 0.5f};
    mark(side < 0 ? "MirrorLeftEye" : "MirrorRightEye", at,
         at + glm::vec3(side * 0.12f, -0.06f, -1.0f));
  }
  // Over the front door on the kerb side, looking down at the doorway and
  // the pavement in front of it.
  const float door = door_centres(bus).front();
  mark("DoorsEye", {w * 0.5f + 2.6f, h + 1.6f, door + 3.2f}, {w * 0.5f + 0.4f, 0.9f, door - 0.6f});
}

BusDoorLeaves build_bus_look(engine::Scene& scene, engine::GameObject& root,
                             const content::Bus& bus) {
  const BusShape s = shape_of(bus);
  const float w = bus.size.x, h = bus.size.y, l = bus.size.z;
  const glm::vec2 fp{w, l};
  const glm::vec4 body = rgba(bus.look.body), roof = rgba(bus.look.roof);
  const glm::vec4 glass = rgba(bus.look.windows, 0.62f);
  Parts p{scene, &root, ""};

  // The shell: skirt, body up to the windows, (the band between the decks),
  // the roof band and a lighter cap.
  p.rounded("Skirt", fp, s.radius, s.bottom, s.bottom + 0.22f, rgba(bus.look.skirt), 0.008f);
  p.rounded("Body", fp, s.radius, s.bottom + 0.22f, s.belt, body);
  const float roof_from = s.upper_bottom > 0.0f ? s.upper_top : s.window_top;
  if (s.upper_bottom > 0.0f)
    p.rounded("DeckBand", fp, s.radius, s.window_top, s.upper_bottom, body);
  p.rounded("RoofBand", fp, s.radius, roof_from, h - 0.08f, roof);
  p.rounded("RoofCap", {w - 0.12f, l - 0.12f}, std::max(0.05f, s.radius - 0.06f), h - 0.08f, h,
            shade(bus.look.roof, 1.08f), 0.0f, 0.0f, "roof");
  // The floor seen through the windows, where the seated riders' legs go.
  p.box("CabinFloor", {w - 0.08f, 0.02f, l - 2.0f * s.radius}, {0, s.belt + 0.012f, 0}, kInterior);

  // Glazing: the side glass and the windscreen between rounded corner posts.
  auto glazing = [&](const std::string& name, float y0, float y1, float screen_from) {
    const float hh = y1 - y0;
    p.box(name + "Side", {w - 0.05f, hh, l - 2.0f * s.radius}, {0, (y0 + y1) * 0.5f, 0}, glass,
          "glass");
    p.box(name + "Screen", {w - 2.0f * s.radius, y1 - screen_from, 0.05f},
          {0, (screen_from + y1) * 0.5f, l * 0.5f - 0.02f}, glass, "glass");
    p.box(name + "RearPanel", {w - 2.0f * s.radius, hh, 0.04f},
          {0, (y0 + y1) * 0.5f, -l * 0.5f + 0.02f}, body);
    p.box(name + "Rear", {w - 2.0f * s.radius - 0.2f, hh * 0.75f, 0.02f},
          {0, y0 + hh * 0.55f, -l * 0.5f - 0.005f}, glass, "glass");
    int k = 0;
    for (int sx = -1; sx <= 1; sx += 2)
      for (int sz = -1; sz <= 1; sz += 2)
        p.add(name + "Post" + std::to_string(++k), MeshShape::Cylinder,
              {2 * s.radius, hh, 2 * s.radius},
              {sx * (w * 0.5f - s.radius), (y0 + y1) * 0.5f, sz * (l * 0.5f - s.radius)},
              s.pillar.a > 0.0f ? s.pillar : body);
  };
  const std::vector<float> doors = door_centres(bus);
  glazing("Windows", s.belt, s.window_top, s.screen_bottom);
  for (int side = -1; side <= 1; side += 2)
    side_pillars(p, bus, s, static_cast<float>(side), s.belt, s.window_top, doors,
                 side < 0 ? "PillarLeft" : "PillarRight");
  if (s.upper_bottom > 0.0f) {
    glazing("UpperWindows", s.upper_bottom, s.upper_top, s.upper_bottom);
    for (int side = -1; side <= 1; side += 2)
      side_pillars(p, bus, s, static_cast<float>(side), s.upper_bottom, s.upper_top, {},
                   side < 0 ? "UpperPillarLeft" : "UpperPillarRight");
  }
  livery_stripes(p, bus, s);

  // Bumpers, lights, signs, mirrors.
  p.box("BumperFront", {w - 0.1f, 0.26f, 0.12f}, {0, s.bottom + 0.1f, l * 0.5f + 0.02f}, kTrim);
  p.box("BumperRear", {w - 0.1f, 0.26f, 0.12f}, {0, s.bottom + 0.1f, -l * 0.5f - 0.02f}, kTrim);
  bus_lights(p, bus, s);
  destination_signs(p, bus, s);
  for (int side = -1; side <= 1; side += 2) {
    const std::string lr = side < 0 ? "Left" : "Right";
    const float y = s.window_top - 0.15f;
    p.box("MirrorStay" + lr, {0.5f, 0.05f, 0.05f}, {side * (w * 0.5f + 0.2f), y, l * 0.5f - 0.1f},
          kTrim);
    p.box("Mirror" + lr, {0.08f, 0.45f, 0.24f}, {side * (w * 0.5f + 0.45f), y - 0.2f, l * 0.5f},
          kTrim);
  }

  // Kind extras on the roof and the flanks.
  if (s.roof_unit)
    p.rounded("RoofUnit", {w * 0.55f, 2.2f}, 0.2f, h, h + 0.28f, shade(bus.look.roof, 0.85f), 0.0f,
              -l * 0.18f);
  if (s.roof_pods) {
    for (int k = 0; k < 2; ++k)
      p.rounded("BatteryPod" + std::to_string(k + 1), {w * 0.7f, l * 0.2f}, 0.25f, h, h + 0.32f,
                {0.85f, 0.87f, 0.9f, 1.0f}, 0.0f, l * (k == 0 ? 0.12f : -0.16f));
    p.box("ChargingRail", {0.08f, 0.12f, 1.6f}, {0, h + 0.42f, l * 0.3f}, kTrim);
  }
  if (s.luggage)
    for (int side = -1; side <= 1; side += 2)
      for (int k = 0; k < 2; ++k)
        p.box((side < 0 ? "LockerLeft" : "LockerRight") + std::to_string(k + 1),
              {0.015f, 0.7f, 1.7f},
              {side * (w * 0.5f + 0.006f), s.bottom + 0.6f, (k == 0 ? 0.9f : -1.0f)},
              shade(bus.look.body, 0.8f));

  // Wheels in dark arches; the renderer turns and steers them.
  const float r = bus.driving.wheel_radius;
  const float wb = bus.driving.wheelbase;
  const glm::vec4 hub = bus.look.kind == "coach" || bus.look.kind == "long"
                            ? glm::vec4(0.78f, 0.8f, 0.84f, 1.0f)
                            : glm::vec4(0.62f, 0.64f, 0.68f, 1.0f);
  for (float z : {wb * 0.5f, -wb * 0.5f}) {
    const bool front = z > 0.0f;
    p.disc(front ? "ArchFront" : "ArchRear", 2.0f * r + 0.22f, w + 0.014f, {0, r, z}, kDoorway);
    for (int side = -1; side <= 1; side += 2)
      wheel(p, std::string(front ? "WheelFront" : "WheelRear") + (side < 0 ? "Left" : "Right"),
            {side * (w * 0.5f - 0.14f), r, z}, r, static_cast<float>(side), hub);
  }

  blob_shadow(scene, root, {w + 1.0f, l + 1.2f});

  // Doors on the kerb side: two leaves each, hinged at the outer edges,
  // that swing out and open the doorway.
  BusDoorLeaves out;
  const float dw = bus.doors.width;
  const float door_bottom = s.bottom + 0.08f, door_top = s.window_top - 0.05f;
  const float door_h = door_top - door_bottom;
  for (std::size_t d = 0; d < doors.size(); ++d) {
    const std::string name = d == 0 ? "FrontDoor" : "Door" + std::to_string(d + 1);
    const float c = doors[d];
    p.box("Entrance" + std::to_string(d + 1), {0.02f, door_h + 0.04f, dw + 0.06f},
          {w * 0.5f + 0.006f, door_bottom + door_h * 0.5f, c}, kDoorway);
    for (int leaf = 0; leaf < 2; ++leaf) {
      const float hinge_dir = leaf == 0 ? 1.0f : -1.0f;  // front leaf hinges at the front
      auto& pivot = scene.create(name + (leaf == 0 ? "LeafFront" : "LeafBack"), &root);
      const glm::vec3 at{w * 0.5f + 0.035f, door_bottom, c + hinge_dir * dw * 0.5f};
      pivot.set_local_position(at);
      Parts lp{scene, &pivot, pivot.name()};
      const float lw = dw * 0.5f - 0.015f;
      const float mid = -hinge_dir * (lw * 0.5f + 0.01f);
      lp.box("Glass", {0.035f, door_h - 0.55f, lw - 0.06f},
             {0, 0.55f + (door_h - 0.55f) * 0.5f, mid}, glass, "glass");
      lp.box("Panel", {0.045f, 0.55f, lw}, {0, 0.275f, mid}, body);
      lp.box("Frame", {0.05f, door_h, 0.05f}, {0, door_h * 0.5f, -hinge_dir * (lw - 0.02f)},
             kRubber);
      lp.box("Head", {0.05f, 0.05f, lw}, {0, door_h - 0.025f, mid}, kRubber);
      out.leaves.push_back(&pivot);
      out.closed.push_back(at);
      out.slides.push_back({0.12f, 0.0f, 0.0f});
      out.swings.push_back(-hinge_dir * glm::radians(82.0f));
    }
  }
  return out;
}

// --- cars ----------------------------------------------------------------------

void build_car_look(engine::Scene& scene, engine::GameObject& root, int variant,
                    const glm::vec3& size) {
  static const glm::vec3 kPaint[] = {
      {0.78f, 0.12f, 0.1f}, {0.15f, 0.32f, 0.72f}, {0.92f, 0.92f, 0.9f}, {0.12f, 0.12f, 0.14f},
      {0.2f, 0.55f, 0.3f},  {0.6f, 0.62f, 0.66f},  {0.55f, 0.2f, 0.5f},  {0.9f, 0.5f, 0.12f}};
  const int kind = ((variant % kCarKinds) + kCarKinds) % kCarKinds;
  const int paint_index = (variant / kCarKinds + variant) % static_cast<int>(std::size(kPaint));
  const bool taxi = kind == 3, van = kind == 2, hatch = kind == 0;
  const glm::vec3 paint = taxi ? glm::vec3(0.98f, 0.8f, 0.12f) : kPaint[paint_index];
  const glm::vec4 body = rgba(paint);
  const glm::vec4 glass{0.14f, 0.18f, 0.24f, 1.0f};
  Parts p{scene, &root, "Car"};
  const float w = size.x, l = hatch ? size.z * 0.88f : size.z, h = size.y;
  const float sill = 0.28f, waist = van ? 0.95f : 0.82f;
  const float top = van ? h + 0.35f : (hatch ? h * 0.98f : h * 0.93f);
  const float bonnet = van ? 0.7f : 1.05f;  // bonnet length ahead of the cabin
  const float cabin_back = van ? l * 0.5f - 0.05f : (hatch ? l * 0.5f - 0.25f : l * 0.5f - 0.95f);
  const float cabin_front = l * 0.5f - bonnet - (van ? 0.3f : 0.55f);
  const float cabin_len = cabin_front + cabin_back;
  const float cabin_z = (cabin_front - cabin_back) * 0.5f;

  p.rounded("Body", {w, l}, 0.22f, sill, waist, body);
  p.box("Sill", {w + 0.01f, 0.1f, l - 1.4f}, {0, sill + 0.04f, 0}, kTrim);
  // Cabin: glass all round under a painted roof, with corner posts.
  p.box("Glass", {w - 0.14f, top - waist - 0.1f, cabin_len},
        {0, (waist + top - 0.1f) * 0.5f, cabin_z}, glass, "glass");
  p.box("Roof", {w - 0.12f, 0.1f, cabin_len - 0.2f}, {0, top - 0.05f, cabin_z - 0.05f}, body);
  for (int side = -1; side <= 1; side += 2) {
    const float x = side * (w * 0.5f - 0.08f);
    p.box(side < 0 ? "PillarLeft" : "PillarRight", {0.06f, top - waist, 0.1f},
          {x, (waist + top) * 0.5f, cabin_z + cabin_len * 0.05f}, body);
  }
  if (van)
    p.box("Bonnet", {w - 0.1f, 0.06f, bonnet}, {0, waist + 0.03f, l * 0.5f - bonnet * 0.5f},
          shade(paint, 0.92f));
  if (taxi) {
    auto& sign =
        p.box("TaxiSign", {0.6f, 0.16f, 0.22f}, {0, top + 0.08f, cabin_z}, {1, 1, 0.85f, 1});
    glow(sign, 0.3f, 0.9f);
    p.box("Checks", {w + 0.015f, 0.08f, l - 1.2f}, {0, waist - 0.12f, 0}, kTrim);
  }
  // Lights: white ahead, red behind, both lit at night.
  for (int side = -1; side <= 1; side += 2) {
    const std::string lr = side < 0 ? "Left" : "Right";
    glow(p.box("HeadLight" + lr, {0.32f, 0.12f, 0.04f},
               {side * (w * 0.5f - 0.3f), waist - 0.12f, l * 0.5f + 0.01f},
               {0.95f, 0.95f, 0.88f, 1.0f}),
         0.2f, 1.0f);
    glow(p.box("TailLight" + lr, {0.28f, 0.14f, 0.04f},
               {side * (w * 0.5f - 0.26f), waist - 0.1f, -l * 0.5f - 0.01f},
               {0.75f, 0.06f, 0.05f, 1.0f}),
         0.15f, 1.0f);
  }
  p.box("BumperFront", {w - 0.08f, 0.16f, 0.1f}, {0, sill + 0.1f, l * 0.5f + 0.02f}, kTrim);
  p.box("BumperRear", {w - 0.08f, 0.16f, 0.1f}, {0, sill + 0.1f, -l * 0.5f - 0.02f}, kTrim);
  const float wr = 0.33f, axle = l * 0.5f - 0.78f;
  for (float z : {axle, -axle})
    for (int side = -1; side <= 1; side += 2)
      wheel(p, std::string(z > 0 ? "WheelFront" : "WheelRear") + (side < 0 ? "Left" : "Right"),
            {side * (w * 0.5f - 0.12f), wr, z}, wr, static_cast<float>(side),
            {0.7f, 0.72f, 0.75f, 1.0f});
  blob_shadow(scene, root, {w + 0.5f, l + 0.6f});
}

// --- people --------------------------------------------------------------------

void build_figure_look(engine::Scene& scene, engine::GameObject& root, bool female, unsigned seed) {
  static const glm::vec3 kTops[] = {
      {0.25f, 0.4f, 0.65f}, {0.75f, 0.3f, 0.45f}, {0.3f, 0.55f, 0.35f}, {0.85f, 0.55f, 0.2f},
      {0.9f, 0.9f, 0.88f},  {0.55f, 0.2f, 0.2f},  {0.35f, 0.3f, 0.5f},  {0.2f, 0.6f, 0.65f}};
  static const glm::vec3 kBottoms[] = {{0.15f, 0.18f, 0.3f},
                                       {0.25f, 0.25f, 0.27f},
                                       {0.45f, 0.35f, 0.25f},
                                       {0.1f, 0.1f, 0.12f},
                                       {0.5f, 0.52f, 0.55f}};
  static const glm::vec3 kSkins[] = {
      {0.96f, 0.8f, 0.68f}, {0.86f, 0.66f, 0.52f}, {0.66f, 0.46f, 0.32f}, {0.42f, 0.28f, 0.2f}};
  static const glm::vec3 kHair[] = {
      {0.1f, 0.08f, 0.07f}, {0.35f, 0.2f, 0.1f}, {0.75f, 0.6f, 0.35f}, {0.6f, 0.6f, 0.6f}};
  auto pick = [&](int shift, std::size_t n) { return (seed >> shift) % n; };
  // Three builds: slim, average, broad; heights around 1.75 m.
  const int build = static_cast<int>(pick(3, 3));
  const float girth = build == 0 ? 0.85f : build == 1 ? 1.0f : 1.2f;
  const float tall =
      (female ? 0.94f : 1.0f) * (0.95f + 0.1f * static_cast<float>(pick(5, 5)) / 4.0f);
  const glm::vec4 top = rgba(kTops[pick(8, std::size(kTops))]);
  const glm::vec4 bottom = rgba(kBottoms[pick(11, std::size(kBottoms))]);
  const glm::vec4 skin = rgba(kSkins[pick(14, std::size(kSkins))]);
  const glm::vec4 hair = rgba(kHair[pick(17, std::size(kHair))]);
  Parts p{scene, &root, root.name()};
  const float hip = 0.86f * tall, shoulder = 1.42f * tall;
  const float leg_w = 0.15f * girth, torso_w = 0.38f * girth;
  for (int side = -1; side <= 1; side += 2) {
    const std::string lr = side < 0 ? "Left" : "Right";
    // Shoes and hands ride on their leg and arm, which swing about their tops.
    auto& leg =
        p.box("Leg" + lr, {leg_w, hip, 0.17f}, {side * 0.1f * girth, hip * 0.5f, 0}, bottom);
    Parts on_leg{scene, &leg, root.name()};
    on_leg.box("Shoe" + lr, {leg_w + 0.02f, 0.08f, 0.26f}, {0, 0.04f - hip * 0.5f, 0.04f}, kRubber);
    const float arm_len = 0.62f * tall;
    auto& arm = p.box("Arm" + lr, {0.11f, arm_len, 0.12f},
                      {side * (torso_w * 0.5f + 0.07f), shoulder - arm_len * 0.5f, 0}, top);
    Parts on_arm{scene, &arm, root.name()};
    on_arm.box("Hand" + lr, {0.09f, 0.1f, 0.1f}, {0, -arm_len * 0.5f - 0.04f, 0}, skin);
  }
  if (female && pick(20, 2) == 0) {
    // A skirt over the tops of the legs.
    p.add("Skirt", MeshShape::Cone, {torso_w + 0.14f, 0.45f * tall, 0.34f * girth},
          {0, hip - 0.16f * tall, 0}, bottom);
  } else {
    p.box("Hips", {torso_w - 0.02f, 0.18f * tall, 0.22f * girth}, {0, hip - 0.02f, 0}, bottom);
  }
  p.add("Torso", MeshShape::Box, {torso_w, shoulder - hip + 0.04f, 0.24f * girth},
        {0, (hip + shoulder) * 0.5f, 0}, top);
  p.add("Neck", MeshShape::Cylinder, {0.1f, 0.1f, 0.1f}, {0, shoulder + 0.04f, 0}, skin);
  const float head_y = shoulder + 0.2f;
  p.add("Head", MeshShape::Sphere, {0.24f, 0.28f, 0.26f}, {0, head_y, 0.01f}, skin);
  if (female)
    p.add("Hair", MeshShape::Sphere, {0.27f, 0.3f, 0.28f}, {0, head_y + 0.03f, -0.04f}, hair);
  else
    p.add("Hair", MeshShape::Sphere, {0.25f, 0.14f, 0.26f}, {0, head_y + 0.09f, -0.01f}, hair);
  blob_shadow(scene, root, {0.8f, 0.8f});
}

engine::GameObject& blob_shadow(engine::Scene& scene, engine::GameObject& parent, glm::vec2 size,
                                float y) {
  auto& o = mesh(scene, &parent, parent.name() + "Shadow", MeshShape::Plane, {size.x, 1, size.y},
                 {0, y, 0}, {0, 0, 0, 0.55f}, "blob");
  auto& r = renderer(o);
  r.cast_shadow = false;
  r.material.unlit = true;
  return o;
}

unsigned look_seed(const std::string& name) {
  unsigned h = 2166136261u;
  for (unsigned char c : name) h = (h ^ c) * 16777619u;
  return h ^ (h >> 15);
}

}  // namespace scenes
