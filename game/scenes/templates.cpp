#include "game/scenes/templates.hpp"

#include <algorithm>
#include <cmath>

#include "engine/anim/animator.hpp"
#include "engine/audio/audio.hpp"
#include "engine/core/scene_marks.hpp"
#include "engine/physics/physics.hpp"
#include "game/bus/bus_controller.hpp"
#include "game/bus/bus_passanger.hpp"
#include "game/bus/bus_signals.hpp"
#include "game/bus/collision_rumble.hpp"
#include "game/bus/passanger.hpp"
#include "game/bus/signal_lamps.hpp"
#include "game/bus/walker_step_back.hpp"
#include "game/guide/bay_highlight.hpp"
#include "game/scenery/door_motion.hpp"
#include "game/scenery/pull_out_yield.hpp"
#include "game/scenery/walker_start.hpp"
#include "game/scenes/build_kit.hpp"
#include "game/scenes/game_scenes.hpp"
#include "game/scenes/looks.hpp"
#include "game/scenes/nav_setup.hpp"
#include "packages/minimap/minimap.hpp"
#include "packages/vehicle/vehicle_controller.hpp"
#include "packages/vehicle/wipers.hpp"

namespace scenes {
namespace {

using engine::MeshShape;

constexpr float kClearance = 0.45f;  // the body starts this far above the road
// The body's paint against walls and buildings: it scrapes along them. With
// the grip of a tyre (0.5) the nose pinned itself to a wall met at an angle,
// and throttle with the wheel turned away only pressed it harder.
constexpr float kBodyFriction = 0.1f;
// Rounded upright corners: a square corner caught on a building's corner
// and held the bus there.
constexpr float kBodyCornerRadius = 0.6f;

// Copies the content's driving values without conversion, so both sides must use the same units. A
// VehicleStats field not named here keeps its default.
vehicle::VehicleStats stats_of(const content::Bus& bus) {
  vehicle::VehicleStats s;
  const content::Driving& d = bus.driving;
  s.mass = d.mass;
  s.engine_force = d.engine_force;
  s.brake_force = d.brake_force;
  s.max_speed = d.top_speed;
  s.max_steer_deg = d.max_steer;
  s.wheel_base = d.wheelbase;
  s.track = d.track;
  s.wheel_radius = d.wheel_radius;
  s.suspension_stiffness = d.suspension_stiffness;
  s.tyre_grip = d.friction_slip;
  return s;
}

engine::GameObject& figure(engine::Scene& scene, engine::GameObject* parent,
                           const std::string& name, bool female) {
  auto& root = scene.create(name, parent);
  build_figure_look(scene, root, female, look_seed(name));
  root.add_component<engine::Animator>();
  return root;
}

}  // namespace

void add_bus_look(engine::Scene& scene, engine::GameObject& root, const content::Bus& bus) {
  build_bus_look(scene, root, bus);
}

// Seats are filled from front to back, left (-x) then right (+x) in each row. The order matters,
// since build_bus numbers the seats and fills BusController's list from it.
std::vector<glm::vec3> seat_positions(const content::Bus& bus) {
  std::vector<glm::vec3> out;
  // Rounded up so that an odd last seat gets its own row: 5 seats make 3 rows, the last holding
  // only a left seat.
  const int rows = (bus.seats + 1) / 2;
  const float front = bus.size.z * 0.5f - 3.0f;  // behind the driver and the front door
  const float back = -bus.size.z * 0.5f + 1.0f;
  // The rows spread evenly over the usable length. A 10 m bus with 3 rows has front 2, back -4 and
  // pitch 3, so rows at 2, -1 and -4. A single row stays at the front and avoids dividing by zero.
  const float pitch = rows > 1 ? (front - back) / static_cast<float>(rows - 1) : 0.0f;
  for (int i = 0; i < bus.seats; ++i) {
    const int row = i / 2;
    const float x = (i % 2 == 0 ? -1.0f : 1.0f) * (bus.size.x * 0.5f - 0.55f);
    out.emplace_back(x, 0.95f, front - pitch * static_cast<float>(row));
  }
  return out;
}

engine::GameObject& build_bus(engine::Scene& scene, const content::Bus& bus) {
  auto& root = scene.create(bus.name);
  root.set_tag("Bus");
  root.add_component<engine::PlayerVehicleMark>();
  const float w = bus.size.x, h = bus.size.y, l = bus.size.z;

  // The body: two crossed boxes and four upright capsules, a box with
  // rounded corners, so that a building corner met by the bus's front corner
  // turns it aside instead of stopping it dead.
  const float body_h = h - kClearance;
  const float body_y = kClearance + body_h * 0.5f;
  const float r = kBodyCornerRadius;
  auto& body = root.add_component<engine::BoxCollider>();
  body.size = {w - 2.0f * r, body_h, l};
  body.center = {0.0f, body_y, 0.0f};
  body.friction = kBodyFriction;
  auto& sides = root.add_component<engine::BoxCollider>();
  sides.size = {w, body_h, l - 2.0f * r};
  sides.center = {0.0f, body_y, 0.0f};
  sides.friction = kBodyFriction;
  for (int sx = -1; sx <= 1; sx += 2)
    for (int sz = -1; sz <= 1; sz += 2) {
      auto& corner = root.add_component<engine::CapsuleCollider>();
      corner.radius = r;
      corner.height = body_h;
      corner.direction = 1;
      corner.center = {float(sx) * (w * 0.5f - r), body_y, float(sz) * (l * 0.5f - r)};
      corner.friction = kBodyFriction;
    }
  auto& rb = root.add_component<engine::Rigidbody>();
  rb.mass = bus.driving.mass;
  rb.angular_drag = 0.3f;
  auto& drive = root.add_component<vehicle::VehicleController>();
  drive.stats = stats_of(bus);
  root.add_component<vehicle::Wipers>();
  auto& anim = root.add_component<engine::Animator>();
  const BusDoorLeaves leaves = build_bus_look(scene, root, bus);
  build_bus_cockpit(scene, root, bus);

  // Doors on the kerb side (+x): leaves that swing out about their hinges.
  auto& doors = root.add_component<DoorMotion>();
  doors.anim = &anim;
  doors.open_seconds = bus.doors.open_seconds;
  for (std::size_t i = 0; i < leaves.leaves.size(); ++i) {
    doors.panels.push_back(leaves.leaves[i]);
    doors.closed.push_back(leaves.closed[i]);
    doors.slides.push_back(leaves.slides[i]);
    doors.swings.push_back(leaves.swings[i]);
  }
  // Where riders get on and off: on the pavement side, just outside the
  // front door, facing away from the bus.
  auto& door_point = scene.create(BusPassanger::kDoorPoint, &root);
  door_point.set_local_position({w * 0.5f + 0.7f, 0.0f, door_centres(bus).front()});
  door_point.set_local_rotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));

  // Seats, in the order the stop service hands them out.
  auto& ctl = root.add_component<BusController>();
  ctl.anim = &anim;
  int n = 0;
  for (const glm::vec3& p : seat_positions(bus)) {
    auto& seat = scene.create("Seat" + std::to_string(++n), &root);
    seat.set_local_position(p);
    seat.set_local_rotation(yaw_rotation(0.0f));
    ctl.seats.push_back(&seat);
  }

  // Headlights: off until the player switches them on.
  auto& lights = scene.create("HeadLights", &root);
  for (int side = -1; side <= 1; side += 2) {
    auto& lamp = mesh(scene, &lights, side < 0 ? "HeadLightLeft" : "HeadLightRight", MeshShape::Box,
                      {0.4f, 0.2f, 0.05f}, {side * (w * 0.5f - 0.42f), 0.74f, l * 0.5f + 0.03f},
                      rgba(bus.headlight.color));
    lamp.get_component<engine::MeshRenderer>()->material.emissive = 1.0f;
    auto& light = lamp.add_component<engine::Light>();
    light.color = bus.headlight.color;
    light.range = bus.headlight.range;
    light.intensity = bus.headlight.intensity;
    light.spot_angle = 40.0f;
  }
  lights.set_active(false);
  ctl.headsLight = &lights;

  // Indicators, hazard lights and horn; the amber lamps of the look flash
  // with them, the traffic lets an indicating bus out of a stop, and the
  // horn (a looping clip on its own source, at the front) clears the road.
  auto& signals = root.add_component<BusSignals>();
  signals.left_key = keys::kIndicatorLeft;
  signals.right_key = keys::kIndicatorRight;
  signals.hazard_key = keys::kHazard;
  signals.horn_key = keys::kHorn;
  signals.front = l * 0.5f;
  auto& horn = scene.create("Horn", &root);
  horn.set_local_position({0.0f, 0.8f, l * 0.5f});
  auto& horn_audio = horn.add_component<engine::AudioSource>();
  horn_audio.clip = {clips::kHorn, 0.5};
  horn_audio.loop = true;
  horn_audio.volume = 0.8f;
  signals.horn_audio = &horn_audio;
  auto& lamps = root.add_component<SignalLamps>();
  lamps.signals = &signals;
  for (const char* where : {"IndicatorFront", "IndicatorRear"}) {
    for (int side = 0; side < 2; ++side) {
      engine::GameObject* lamp =
          root.find_descendant(std::string(where) + (side == 0 ? "Left" : "Right"));
      if (auto* r = lamp ? lamp->get_component<engine::MeshRenderer>() : nullptr)
        (side == 0 ? lamps.left : lamps.right).push_back(r);
    }
  }
  auto& yield = root.add_component<PullOutYield>();
  yield.signals = &signals;
  yield.bus = &ctl;
  yield.length = l;
  yield.width = w;
  root.add_component<CollisionRumble>();

  // The tutorial's arrow above the roof; it turns toward the next stop.
  auto& arrow = mesh(scene, &root, "GuideArrow", MeshShape::Plane, {1.6f, 1.0f, 2.6f},
                     {0, bus.guide_arrow_height, 0}, {0.2f, 1.0f, 0.3f, 1.0f}, "arrow");
  arrow.get_component<engine::MeshRenderer>()->material.unlit = true;
  arrow.get_component<engine::MeshRenderer>()->cast_shadow = false;
  arrow.set_active(false);
  return root;
}

engine::GameObject& build_stop(engine::Scene& scene, const content::StopTemplate& stop) {
  auto& root = scene.create(stop.name);
  root.set_tag("BusStation");
  auto& zone = root.add_component<engine::BoxCollider>();
  zone.is_trigger = true;
  zone.center = stop.volume_center;
  zone.size = stop.volume_size;
  auto& marker = root.add_component<minimap::MapMarker>();
  marker.icon = "bus";
  marker.color = rgba(stop.roof_color);
  marker.clamp_to_edge = true;
  marker.size = 1.3f;

  for (int k = 0; k < content::kBusCount; ++k) {
    auto& bay = scene.create("BusPos" + std::to_string(k + 1), &root);
    place(bay, stop.bays[static_cast<std::size_t>(k)]);
  }
  auto& cam = scene.create("CameraPosition", &root);
  place(cam, stop.camera);

  // The bay's chevrons show the way into the next stop; the shelter and the
  // rest of the stop's furniture stand in the level (build_stop_furniture),
  // since the stop itself is put away while the bus is served there.
  const glm::vec2 bay{stop.volume_size.x - 0.8f, stop.volume_size.z - 4.0f};
  mesh(scene, &root, "BayMarking", MeshShape::Plane, {bay.x, 1.0f, bay.y},
       {stop.volume_center.x, 0.025f, stop.volume_center.z}, {0.95f, 0.85f, 0.2f, 1.0f}, "parking");
  // Lit when the bus comes near (BayHighlight): a pulsing green fill inside a
  // solid green frame, unlit so it glows the same by night. Green, the
  // guide arrow's colour, against the yellow paint and the grey road.
  auto& lit = scene.create(BayHighlight::kChild, &root);
  lit.set_local_position({stop.volume_center.x, 0.0f, stop.volume_center.z});
  const glm::vec4 green{kGuideGreen, 1.0f};
  auto unlit = [](engine::GameObject& o) {
    auto* r = o.get_component<engine::MeshRenderer>();
    r->material.unlit = true;
    r->cast_shadow = false;
  };
  unlit(mesh(scene, &lit, BayHighlight::kFill, MeshShape::Plane, {bay.x, 1.0f, bay.y},
             {0, 0.035f, 0}, {kGuideGreen, 0.4f}));
  const float edge = 0.4f;
  constexpr float kGateHeight = 5.0f;
  for (int e = -1; e <= 1; e += 2) {
    unlit(mesh(scene, &lit, e < 0 ? "BayHighlightRoad" : "BayHighlightKerb", MeshShape::Plane,
               {edge, 1.0f, bay.y + edge}, {e * (bay.x - edge) * 0.5f, 0.04f, 0}, green));
    unlit(mesh(scene, &lit, e < 0 ? "BayHighlightBack" : "BayHighlightFront", MeshShape::Plane,
               {bay.x, 1.0f, edge}, {0, 0.04f, e * (bay.y - edge) * 0.5f}, green));
    // A gate over the far end, higher than a bus: seen from behind, the bus
    // itself hides most of the bay it is heading for.
    unlit(mesh(scene, &lit, e < 0 ? "BayHighlightPostRoad" : "BayHighlightPostKerb", MeshShape::Box,
               {0.45f, kGateHeight, 0.45f},
               {e * (bay.x - edge) * 0.5f, kGateHeight * 0.5f, bay.y * 0.5f}, green));
  }
  unlit(mesh(scene, &lit, "BayHighlightGate", MeshShape::Box, {bay.x, 0.55f, 0.45f},
             {0, kGateHeight - 0.275f, bay.y * 0.5f}, green));
  lit.set_active(false);
  return root;
}

engine::GameObject& build_stop_furniture(engine::Scene& scene, engine::GameObject* parent,
                                         const std::string& name,
                                         const content::StopTemplate& stop) {
  auto& root = scene.create(name, parent);
  // The shelter: a glass back wall, a roof, a bench and the stop's sign.
  const glm::vec3 c = stop.shelter_center;
  const glm::vec3 s = stop.shelter_size;
  auto& shelter = scene.create("Shelter", &root);
  shelter.set_local_position(c);
  mesh(scene, &shelter, "ShelterWall", MeshShape::Box, {0.08f, s.y - 0.2f, s.z},
       {s.x * 0.5f, (s.y - 0.2f) * 0.5f, 0}, {0.7f, 0.85f, 0.95f, 0.5f}, "glass");
  mesh(scene, &shelter, "ShelterRoof", MeshShape::Box, {s.x + 0.3f, 0.15f, s.z + 0.3f}, {0, s.y, 0},
       rgba(stop.roof_color), "roof");
  mesh(scene, &shelter, "ShelterBench", MeshShape::Box, {0.5f, 0.08f, s.z * 0.7f},
       {s.x * 0.5f - 0.35f, 0.45f, 0}, {0.55f, 0.38f, 0.22f, 1.0f}, "wood");
  for (int e = -1; e <= 1; e += 2)
    mesh(scene, &shelter, e < 0 ? "ShelterPostBack" : "ShelterPostFront", MeshShape::Cylinder,
         {0.1f, s.y, 0.1f}, {-s.x * 0.5f + 0.1f, s.y * 0.5f, e * (s.z * 0.5f - 0.1f)},
         {0.3f, 0.3f, 0.32f, 1.0f});
  auto& sign =
      mesh(scene, &root, "SignPole", MeshShape::Cylinder, {0.08f, 3.0f, 0.08f},
           {c.x - s.x * 0.5f - 0.4f, 1.5f, c.z + s.z * 0.5f + 1.2f}, {0.3f, 0.3f, 0.32f, 1.0f});
  sight_blocker(sign, 0.35f, 3.4f, {0, 0.2f, 0});  // the plate too
  // The shelter as one block for the camera, roof included.
  auto& shelter_sight = shelter.add_component<engine::BoxCollider>();
  shelter_sight.is_trigger = true;
  shelter_sight.layer = vehicle::kSightLayer;
  shelter_sight.size = {s.x + 0.3f, s.y + 0.2f, s.z + 0.3f};
  shelter_sight.center = {0, (s.y + 0.2f) * 0.5f, 0};
  mesh(scene, &root, "SignPlate", MeshShape::Box, {0.05f, 0.6f, 0.6f},
       {c.x - s.x * 0.5f - 0.4f, 2.8f, c.z + s.z * 0.5f + 1.2f}, rgba(stop.roof_color));
  // The bay painted on the lane: yellow edges and ends, kept while the stop's
  // own chevrons come and go.
  const glm::vec2 bay{stop.volume_size.x - 0.8f, stop.volume_size.z - 4.0f};
  const glm::vec4 yellow{0.95f, 0.8f, 0.15f, 1.0f};
  for (int e = -1; e <= 1; e += 2) {
    mesh(scene, &root, e < 0 ? "BayEdgeRoad" : "BayEdgeKerb", MeshShape::Plane,
         {0.18f, 1.0f, bay.y},
         {stop.volume_center.x + e * bay.x * 0.5f, 0.022f, stop.volume_center.z}, yellow);
    mesh(scene, &root, e < 0 ? "BayEndBack" : "BayEndFront", MeshShape::Plane, {bay.x, 1.0f, 0.18f},
         {stop.volume_center.x, 0.022f, stop.volume_center.z + e * bay.y * 0.5f}, yellow);
  }
  // Riders may walk the whole platform, out over the lane to the door, but
  // only its pavement side is paved: drawn over the lane it hid the bay
  // marking and made the parked bus look as if it stood on the pavement.
  const content::Rect2& pf = stop.platform;
  const float paved_from =
      std::max(pf.min.x, stop.volume_center.x + (stop.volume_size.x - 0.8f) * 0.5f);
  if (pf.max.x > paved_from)
    mesh(scene, &root, "Platform", MeshShape::Plane, {pf.max.x - paved_from, 1.0f, pf.size().y},
         {(paved_from + pf.max.x) * 0.5f, 0.03f, pf.center().y}, {0.82f, 0.8f, 0.74f, 1.0f},
         "sidewalk");
  return root;
}

engine::GameObject& build_passenger(engine::Scene& scene, engine::GameObject* parent,
                                    const content::Passenger& p) {
  auto& root = figure(scene, parent, p.name, p.female);
  root.set_position(p.waiting.position);
  root.set_rotation(yaw_rotation(p.waiting.yaw));
  auto& rider = root.add_component<BusPassanger>();
  rider.anim = root.get_component<engine::Animator>();
  rider.pickStop = p.pickStop;
  rider.dropStop = p.dropStop;
  rider.agent = add_walking_agent(root);
  root.set_active(false);
  return root;
}

engine::GameObject& build_walker(engine::Scene& scene, engine::GameObject* parent,
                                 const content::Walker& w) {
  const bool female = w.tag == "FemalePedestrain";
  auto& root = figure(scene, parent, w.name, female);
  root.set_tag(w.tag);
  root.set_position(w.pose.position);
  root.set_rotation(yaw_rotation(w.pose.yaw));
  auto& body = root.add_component<engine::Rigidbody>();
  body.is_kinematic = true;
  body.collision_response = false;  // a hit is felt by the game, not by the bus
  body.use_gravity = false;
  auto& capsule = root.add_component<engine::CapsuleCollider>();
  capsule.radius = 0.35f;
  capsule.height = 1.8f;
  capsule.center = {0, 0.9f, 0};
  auto& walker = root.add_component<Passanger>();
  root.add_component<WalkerStepBack>();
  walker.is_destination = w.mode == content::WalkMode::Destination;
  if (w.mode != content::WalkMode::Idle) {
    auto& goal = scene.create(w.name + "Goal", parent);
    goal.set_position(w.goal);
    root.add_component<WalkerStart>().goal = &goal;
  }
  return root;
}

}  // namespace scenes
