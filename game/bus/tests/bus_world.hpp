#pragma once
// A small gameplay scene for the bus's tests, built in code: a controller
// with its HUD objects, a level whose route has a few stops and passengers,
// and templates for the buses and the stops. The controller starts the level
// the way the game does (bus from its template, route set-up), so the bus
// meets the same neighbours as in play.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/anim/animator.hpp"
#include "engine/audio/audio.hpp"
#include "engine/core/runtime.hpp"
#include "engine/nav/nav_mesh.hpp"
#include "engine/nav/nav_mesh_agent.hpp"
#include "engine/physics/physics.hpp"
#include "game/bus/bus_controller.hpp"
#include "game/bus/bus_passanger.hpp"
#include "game/dialogs/how_to_play.hpp"
#include "game/mission/game_controller.hpp"
#include "game/mission/mission_handler.hpp"
#include "game/state/game_manager.hpp"
#include "packages/minimap/minimap.hpp"
#include "packages/vehicle/driving_camera.hpp"
#include "packages/vehicle/vehicle_controller.hpp"

namespace bus_test {

constexpr double kFrame = 1.0 / 60.0;

inline glm::quat yaw(float degrees) {
  return glm::angleAxis(glm::radians(degrees), glm::vec3(0, 1, 0));
}

// What the level and the bus look like; each test changes what it needs.
struct WorldSetup {
  std::string bus_name = "KivBus1";
  int mission_no = 1;
  // Levels in the controller; the route is on levels[mission_no].
  int levels = 3;
  int seats = 6;
  // Stop templates of the route, in route order; each becomes "<name>(Clone)".
  std::vector<std::string> stops = {"StopA", "StopB"};
  std::vector<float> stopTimer = {5.0f, 5.0f};
  std::string last_stop = "StopB(Clone)";
  int fair = 250;
  int passengers = 2;
  // Standing spots under each stop placeholder.
  int spots = 5;
  // Which children the stop template gets besides the bays.
  bool camera_position = true;
  std::vector<int> bays = {1, 2, 3, 4, 5, 6};
};

// Where the route's stop k stands: straight ahead of the bus, 60 apart.
inline glm::vec3 stop_place(std::size_t k) {
  return {0.0f, 0.0f, 40.0f + 60.0f * static_cast<float>(k)};
}
// The bay of bus model n relative to its stop; each a little different.
inline glm::vec3 bay_offset(int n) {
  return {3.0f + 0.5f * n, 0.1f * n, -2.0f + n};
}
inline float bay_yaw(int n) {
  return 5.0f * n;
}

// One world per case: its own runtime, so table rows never share state.
class World {
 public:
  // Builds the scene for `setup` and runs its first frame: the controller
  // creates the bus and sets the route up, the bus wires itself.
  explicit World(const WorldSetup& setup = {}) : setup(setup) {
    rt.log().set_echo(false);
    rt.log().set_capture(true);
    GameManager& game = GameManager::Instance();
    game.bus_stops.clear();
    game.isHowToPlay = false;
    game.is_continuou = false;
    game.mission_reward = 0;
    Build();
  }
  ~World() {
    GameManager::Instance().bus_stops.clear();
    GameManager::Instance().isHowToPlay = false;
  }
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  void Build() {
    GameManager& game = GameManager::Instance();
    game.bus_name = setup.bus_name;
    game.mission_no = setup.mission_no;
    RegisterTemplates();
    rt.register_scene("GamePlay", [this](engine::Scene& s) { BuildScene(s); });
    rt.load_scene_now("GamePlay");
    Frames(1);
    // The player lets the level's intro go: the drive waits for it.
    if (engine::GameObject* objective = gc->objectiveDialog.get()) objective->set_active(false);
    tutorial->PlayNextAnimation();
    Frames(1);
    bus = gc->bus.get();
    ASSERT_NE(bus, nullptr) << "the controller made no bus";
    bc = bus->get_component<BusController>();
    body = bus->get_component<engine::Rigidbody>();
    car = bus->get_component<vehicle::VehicleController>();
    ASSERT_NE(bc, nullptr);
    ASSERT_NE(body, nullptr);
    ASSERT_NE(car, nullptr);
    for (const auto& s : game.bus_stops) stops.push_back(s.get());
  }

  engine::Scene& scene() { return *rt.scene(); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) rt.step(kFrame);
  }
  // Runs frames until `seconds` of game time have passed since `from`.
  void RunUntil(double from, double seconds) {
    while (rt.time() - from < seconds - 1e-9) rt.step(kFrame);
  }
  void Run(double seconds) { RunUntil(rt.time(), seconds); }

  // The stop's trigger volume, for driving the contact hooks directly.
  engine::Collider& Volume(engine::GameObject* stop) {
    auto* c = stop->get_component<engine::Collider>();
    EXPECT_NE(c, nullptr);
    return *c;
  }
  void Enter(engine::GameObject* stop) { bc->OnTriggerEnter(Volume(stop)); }
  void Leave(engine::GameObject* stop) { bc->OnTriggerExit(Volume(stop)); }

  // Drives into the stop and waits until the bus is parked there.
  void ParkAt(engine::GameObject* stop) {
    Enter(stop);
    Run(4.1);
  }
  // A full visit: park, open, wait out the dwell time, close.
  void Serve(std::size_t k) {
    ParkAt(stops[k]);
    gc->Buttons("OpenDoor");
    Run(setup.stopTimer[k] + 0.1);
    gc->Buttons("OpenDoor");
  }

  bool Parked() const {
    return body->frozen(engine::RigidbodyConstraints::FreezeAll) && !car->player_control;
  }
  bool DoorButtonShown() const { return gc->openDoorButton->active_self(); }
  bool Black() const { return gc->blackImage->active_self(); }
  bool MarkerOn(engine::GameObject* stop) const {
    return stop->get_component<minimap::MapMarker>()->active;
  }
  BusPassanger* Rider(std::size_t i) const {
    return route->passanger[i]->get_component<BusPassanger>();
  }
  engine::GameObject* Seat(std::size_t i) const { return bc->seats[i].get(); }

  WorldSetup setup;
  engine::Runtime rt;
  GameController* gc = nullptr;
  MissionHandler* route = nullptr;
  engine::GameObject* bus = nullptr;
  BusController* bc = nullptr;
  engine::Rigidbody* body = nullptr;
  vehicle::VehicleController* car = nullptr;
  vehicle::DrivingCamera* camera = nullptr;
  HowToPlay* tutorial = nullptr;
  std::vector<engine::GameObject*> stops;
  std::vector<engine::GameObject*> placeholders;

 private:
  void RegisterTemplates() {
    for (int n = 1; n <= 6; ++n) {
      rt.register_template("Buses/KivBus" + std::to_string(n),
                           [this](engine::Scene& s) -> engine::GameObject& { return BuildBus(s); });
    }
    for (const char* name : {"StopA", "StopB", "NewStopD", "NewStopE", "NewStopF"}) {
      rt.register_template(
          std::string("Stops/") + name,
          [this, name](engine::Scene& s) -> engine::GameObject& { return BuildStop(s, name); });
    }
  }

  engine::GameObject& BuildBus(engine::Scene& s) {
    engine::GameObject& root = s.create(setup.bus_name);
    root.add_component<engine::Rigidbody>();
    auto& box = root.add_component<engine::BoxCollider>();
    box.size = {2.5f, 2.6f, 11.0f};
    box.center = {0.0f, 1.9f, 0.0f};
    root.add_component<vehicle::VehicleController>();
    auto& anim = root.add_component<engine::Animator>();
    auto& controller = root.add_component<BusController>();
    controller.anim = anim;
    for (int i = 0; i < setup.seats; ++i) {
      engine::GameObject& seat = s.create("Seat" + std::to_string(i), &root);
      seat.set_local_position({i % 2 == 0 ? -0.7f : 0.7f, 1.2f, 3.0f - static_cast<float>(i)});
      controller.seats.push_back(seat.ref());
    }
    engine::GameObject& light = s.create("HeadLight", &root);
    light.set_active(false);
    controller.headsLight = light.ref();
    return root;
  }

  engine::GameObject& BuildStop(engine::Scene& s, const std::string& name) {
    engine::GameObject& root = s.create(name);
    root.set_tag("BusStation");
    auto& volume = root.add_component<engine::BoxCollider>();
    volume.is_trigger = true;
    volume.size = {14.0f, 4.0f, 14.0f};
    volume.center = {0.0f, 2.0f, 0.0f};
    root.add_component<minimap::MapMarker>();
    for (int n : setup.bays) {
      engine::GameObject& bay = s.create("BusPos" + std::to_string(n), &root);
      bay.set_local_position(bay_offset(n));
      bay.set_local_rotation(yaw(bay_yaw(n)));
    }
    if (setup.camera_position) {
      engine::GameObject& eye = s.create("CameraPosition", &root);
      eye.set_local_position({-12.0f, 6.0f, -8.0f});
      eye.set_local_rotation(yaw(60.0f));
    }
    return root;
  }

  engine::GameObject& Hidden(engine::Scene& s, const std::string& name) {
    engine::GameObject& o = s.create(name);
    o.set_active(false);
    return o;
  }

  void BuildScene(engine::Scene& s) {
    s.service<engine::PhysicsWorld>().add_static_plane({0, 1, 0}, {0, 0, 0});
    // The street the passengers walk on, along the route.
    auto& nav = s.service<engine::NavMeshWorld>();
    nav.set_cache_directory("");
    nav.add_walkable_box({0, -0.5f, 100}, {30, 0.5f, 120});

    engine::GameObject& holder = s.create("GameController");
    gc = &holder.add_component<GameController>();
    gc->blackImage = Hidden(s, "BlackImage").ref();
    gc->openDoorButton = Hidden(s, "OpenDoorButton").ref();
    gc->missionCompleteDialog = Hidden(s, "MissionCompleteDialog").ref();
    gc->missionFailedDialog = Hidden(s, "MissionFailedDialog").ref();
    gc->missionFailedReasonText =
        &s.create("FailedReason", gc->missionFailedDialog.get()).add_component<engine::Text>();
    gc->fuelDialog = Hidden(s, "FuelDialog").ref();
    gc->objectiveDialog = Hidden(s, "ObjectiveDialog").ref();
    gc->adspanel = Hidden(s, "AdsPanel").ref();
    gc->repairBusDialog = Hidden(s, "RepairBusDialog").ref();
    gc->watchAdToRefillTankDialog = Hidden(s, "RefillDialog").ref();
    gc->trafficSpwaner = s.create("TrafficSpawner").ref();
    engine::GameObject& rig = s.create("CarCamera");
    camera = &rig.add_component<vehicle::DrivingCamera>();
    gc->carCamera = rig.ref();
    gc->kivCam = camera;
    gc->mapCanvasController = &s.create("Minimap").add_component<minimap::MapCanvasController>();
    gc->audioSource = &holder.add_component<engine::AudioSource>();
    for (int i = 0; i < 5; ++i) gc->audioClips.push_back({"male" + std::to_string(i)});
    for (int i = 0; i < 5; ++i) gc->audioClips.push_back({"female" + std::to_string(i)});
    gc->audioClips.push_back({"door_open"});
    gc->audioClips.push_back({"door_close"});

    engine::GameObject& container = Hidden(s, "HowToPlayContainer");
    tutorial = &s.create("HowToPlay", &container).add_component<HowToPlay>();
    tutorial->gameController = gc;
    gc->howToPlay = tutorial;

    for (int level = 0; level < setup.levels; ++level) {
      engine::GameObject& start = s.create("BusStart" + std::to_string(level));
      gc->busStartingPosition.push_back(start.ref());
      engine::GameObject& level_object = Hidden(s, "Level" + std::to_string(level));
      gc->levels.push_back(level_object.ref());
      auto& handler = level_object.add_component<MissionHandler>();
      handler.missionMinutes = 30;
      if (level == setup.mission_no) FillRoute(s, level_object, handler);
    }
  }

  void FillRoute(engine::Scene& s, engine::GameObject& level, MissionHandler& handler) {
    route = &handler;
    handler.passanger.clear();
    handler.passanger_pos.clear();
    handler.busstops.clear();
    handler.busstops_pos.clear();
    for (std::size_t k = 0; k < setup.stops.size(); ++k) {
      handler.busstops.push_back(rt.find_template("Stops/" + setup.stops[k]));
      engine::GameObject& place = s.create("StopPlace" + std::to_string(k), &level);
      place.set_position(stop_place(k));
      for (int j = 0; j < setup.spots; ++j) {
        engine::GameObject& spot = s.create("Spot" + std::to_string(j), &place);
        spot.set_local_position({8.0f, 0.0f, -4.0f + 2.0f * j});
      }
      handler.busstops_pos.push_back(place.ref());
      placeholders.push_back(&place);
    }
    handler.stopTimer = setup.stopTimer;
    handler.last_stop = setup.last_stop;
    handler.fair = setup.fair;
    for (int i = 0; i < setup.passengers; ++i) {
      engine::GameObject& person = Hidden(s, "Passenger" + std::to_string(i));
      auto& anim = person.add_component<engine::Animator>();
      auto& agent = person.add_component<engine::NavMeshAgent>();
      agent.speed = 3.0f;
      agent.stopping_distance = 0.1f;
      agent.set_enabled(false);
      auto& rider = person.add_component<BusPassanger>();
      rider.anim = anim;
      rider.agent = agent;
      handler.passanger.push_back(person.ref());
      engine::GameObject& wait = s.create("Wait" + std::to_string(i), &level);
      wait.set_position(stop_place(0) + glm::vec3(9.0f, 0.0f, static_cast<float>(i)));
      handler.passanger_pos.push_back(wait.ref());
    }
  }
};

}  // namespace bus_test
