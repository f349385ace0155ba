#include "game/bus/bus_controller.hpp"

#include <algorithm>

#include <cstddef>
#include <string>

#include <glm/glm.hpp>

#include "engine/core/runtime.hpp"
#include "engine/physics/collider.hpp"
#include "engine/physics/rigidbody.hpp"
#include "game/bus/bus_passanger.hpp"
#include "game/dialogs/how_to_play.hpp"
#include "game/mission/game_controller.hpp"
#include "game/mission/mission_handler.hpp"
#include "game/state/game_manager.hpp"
#include "packages/minimap/minimap.hpp"
#include "packages/vehicle/driving_camera.hpp"
#include "packages/vehicle/vehicle_controller.hpp"

namespace {

// Where a struck pedestrian is sent: far outside the city, out of play.
constexpr glm::vec3 kOutOfPlay{50000.0f, 50000.0f, 50000.0f};
constexpr float kHarmlessSpeed = 10.0f;
constexpr float kPedestrianHealthLoss = 10.0f;
constexpr double kParkingWait = 3.0;
constexpr double kBlackoutToPark = 1.0;
constexpr double kFuelStationWait = 3.0;
// Alighting passengers stand at one of the first five spots of a stop.
constexpr int kStandingSpots = 5;

void warn(const std::string& key, const std::string& line) {
  engine::warn_once("BusController." + key, line);
}

// The player's hands on the bus: off while parked.
void set_player_control(engine::GameObject& bus, bool on) {
  if (auto* vehicle = bus.get_component<vehicle::VehicleController>()) {
    vehicle->player_control = on;
  } else {
    warn("vehicle", "bus " + bus.name() + " has no vehicle controller to hand to the player");
  }
}

void set_driving_camera(engine::GameObject* rig, bool on) {
  if (!rig) {
    warn("carCamera", "the controller has no camera rig to switch");
    return;
  }
  if (auto* camera = rig->get_component<vehicle::DrivingCamera>()) {
    camera->set_enabled(on);
  } else {
    warn("DrivingCamera", "camera rig " + rig->name() + " has no driving camera");
  }
}

}  // namespace

// --- scene start ------------------------------------------------------------

void BusController::Start() {
  rigid = game_object().get_component<engine::Rigidbody>();
  if (!rigid)
    warn("rigid", "bus " + game_object().name() + " has no rigid body; it counts as at rest");
  tempSeats.clear();
  for (const auto& seat : seats) {
    if (seat) {
      tempSeats.push_back(seat);
    } else {
      warn("seats", "bus " + game_object().name() + " has an empty seat entry; it is left out");
    }
  }
  Wire();
}

void BusController::Wire() {
  engine::GameObject* holder = engine::find("GameController");
  gameController = holder ? holder->get_component<GameController>() : nullptr;
  if (!gameController) {
    warn("GameController", "no object GameController with a GameController in the scene");
    return;
  }
  const int level = GameManager::Instance().mission_no;
  const auto& levels = gameController->levels;
  engine::GameObject* level_object =
      level >= 0 && static_cast<std::size_t>(level) < levels.size() ? levels[level].get() : nullptr;
  missionHandler = level_object ? level_object->get_component<MissionHandler>() : nullptr;
  if (!missionHandler)
    warn("missionHandler",
         "level " + std::to_string(level) + " has no route record; the bus serves no stops");
}

GameController* BusController::Controller(const char* what) {
  GameController* gc = gameController.get();
  if (!gc)
    warn(std::string("GameController.") + what,
         std::string("bus: no gameplay controller for ") + what);
  return gc;
}

// --- contacts ---------------------------------------------------------------

void BusController::OnTriggerEnter(engine::Collider& other) {
  engine::GameObject& object = other.game_object();
  if (object.compare_tag("BusStation")) {
    parkingPos = object.ref();
    start_sequence("ParkBus", ParkBus());
  } else if (object.compare_tag("Water")) {
    // Into the water: the level is lost, and the failed dialog says so.
    GameController* gc = Controller("water");
    if (gc && !gc->missionFailedDialog)
      warn("missionFailedDialog", "the controller has no mission failed dialog to show");
    if (gc) gc->IntoTheWater();
  } else if (object.compare_tag("FuelStation")) {
    start_sequence("EnableFuelStationDialog", EnableFuelStationDialog());
  }
}

void BusController::OnTriggerExit(engine::Collider& other) {
  engine::GameObject& object = other.game_object();
  if (object.compare_tag("BusStation")) {
    stop_sequence("ParkBus");
  } else if (object.compare_tag("FuelStation")) {
    stop_sequence("EnableFuelStationDialog");
  }
}

void BusController::FixedUpdate() {
  pre_step_speed_ = rigid ? rigid->speed() : 0.0f;
}

void BusController::OnCollisionEnter(engine::Collision& collision) {
  engine::GameObject& other = collision.game_object();
  const bool male = other.compare_tag("Pedestrain");
  const bool female = other.compare_tag("FemalePedestrain");
  const bool traffic = other.compare_tag("TrafficCar");
  if (!male && !female && !traffic) return;
  // The speed the bus hit with: before the step that brought the contact.
  const float speed = std::max(pre_step_speed_, rigid ? rigid->speed() : 0.0f);
  GameController* gc = Controller("collisions");
  if (male || female) {
    if (gc) {
      gc->PlayPedestrainVoices(male ? "Male" : "Female");
      if (female || speed > kHarmlessSpeed) gc->ReduceBusHealth(kPedestrianHealthLoss);
    }
    other.set_position(kOutOfPlay);
  } else if (gc && speed > kHarmlessSpeed) {
    gc->ReduceBusHealth(speed);
  }
  if (on_struck) on_struck(speed);
}

// --- the stop visit -----------------------------------------------------------

engine::Sequence BusController::ParkBus() {
  co_await engine::wait_seconds(kParkingWait);
  engine::GameObject* stop = parkingPos.get();
  if (!stop) {
    warn("ParkBus.stop", "bus: the stop it waited at is gone; no parking");
    co_return;
  }
  if (auto* marker = stop->get_component<minimap::MapMarker>()) {
    marker->active = false;
  } else {
    warn("MapMarker:" + stop->name(), "stop " + stop->name() + " has no minimap marker");
  }
  if (GameController* gc = Controller("blackout")) gc->SetScreenBlack();
  schedule("ParkNow", kBlackoutToPark, [this] { ParkNow(); });
}

void BusController::ParkNow() {
  engine::GameObject* stop = parkingPos.get();
  GameController* gc = Controller("parking");
  // Without the stop or the controller there is no bay and no door button:
  // freezing the bus would leave the player stuck, so the visit is skipped.
  if (!stop || !gc) {
    warn("ParkNow", "bus: nothing to park at (stop or controller missing); visit skipped");
    return;
  }
  engine::GameObject& self = game_object();
  if (engine::Rigidbody* body = rigid.get()) body->freeze_all();
  set_player_control(self, false);

  const std::string& bus_name = GameManager::Instance().bus_name;
  const std::string bay_name =
      "BusPos" + (bus_name.empty() ? std::string() : bus_name.substr(bus_name.size() - 1));
  if (engine::GameObject* bay = stop->find_child(bay_name)) {
    const glm::vec3 p = bay->position();
    self.set_position_and_rotation(glm::vec3(p.x, self.position().y, p.z), bay->rotation());
  } else {
    // The bus has been in the stop's volume for three seconds, so where it
    // stands is at the stop: it is served there.
    warn("bay:" + stop->name() + ":" + bay_name,
         "stop " + stop->name() + " has no " + bay_name + "; the bus is served where it stands");
  }

  engine::GameObject* rig = gc->carCamera.get();
  if (engine::GameObject* spot = stop->find_child("CameraPosition")) {
    set_driving_camera(rig, false);
    if (rig) rig->set_position_and_rotation(spot->position(), spot->rotation());
  } else {
    // No fixed viewpoint: the driving camera keeps following the parked bus.
    warn("CameraPosition:" + stop->name(),
         "stop " + stop->name() + " has no CameraPosition; the driving camera stays on");
  }

  stop->set_active(false);
  if (gc->openDoorButton) {
    gc->openDoorButton->set_active(true);
  } else {
    warn("openDoorButton", "the controller has no door button to show");
  }
  AdvanceTutorial();
}

void BusController::AdvanceTutorial() {
  if (!GameManager::Instance().isHowToPlay) return;
  engine::log("Door Open Enable");
  GameController* gc = Controller("tutorial");
  if (gc && gc->howToPlay) {
    gc->howToPlay->Next();
  } else if (gc) {
    warn("howToPlay", "the tutorial is running but the controller has no tutorial");
  }
}

engine::GameObject* BusController::StandingSpot(engine::GameObject* placeholder) {
  const int children = placeholder ? static_cast<int>(placeholder->child_count()) : 0;
  const int spots = std::min(children, kStandingSpots);
  if (placeholder && spots < kStandingSpots)
    warn("spots:" + placeholder->name(), "stop placeholder " + placeholder->name() + " has " +
                                             std::to_string(spots) +
                                             " standing spots; alighting passengers share them");
  // One draw whatever the stop offers, so the seat draws after it stay where
  // a complete stop would leave them.
  const int drawn = engine::random_range(0, spots > 0 ? spots : kStandingSpots);
  if (!placeholder) return parkingPos.get();
  if (spots == 0) return placeholder;
  return placeholder->child(static_cast<std::size_t>(drawn));
}

void BusController::OpenDoor() {
  if (anim) {
    anim->set_bool("DoorOpen", true);
  } else {
    warn("anim", "bus " + game_object().name() + " has no animator for its doors");
  }
  MissionHandler* route = missionHandler.get();
  engine::GameObject* stop = parkingPos.get();
  if (!route || !stop) {
    // Nobody to serve, but the player must still be able to close the doors.
    warn("OpenDoor", "bus: doors opened with no route or no stop; nobody boards");
    schedule("ActivateOpenDoorButton", 0.0, [this] { ActivateOpenDoorButton(); });
    return;
  }
  const std::size_t k = static_cast<std::size_t>(countBusStop);
  engine::GameObject* placeholder =
      k < route->busstops_pos.size() ? route->busstops_pos[k].get() : nullptr;
  if (!placeholder)
    warn("busstops_pos:" + std::to_string(k),
         "route has no placeholder for stop " + std::to_string(k) +
             "; alighting passengers stand at the stop itself");
  const std::string& stopName = stop->name();
  const engine::Ref<engine::GameObject> busRef = game_object().ref();

  for (const auto& entry : route->passanger) {
    engine::GameObject* object = entry.get();
    BusPassanger* p = object ? object->get_component<BusPassanger>() : nullptr;
    const bool boards = p && p->pickStop == stopName;
    // Every entry draws a seat (while any is left) and then a spot, whatever
    // its stops, even a boarder left waiting or a broken entry: one
    // passenger's fate never shifts the draws of those after it.
    const bool seat_left = !tempSeats.empty();
    const int i = seat_left ? engine::random_range(0, static_cast<int>(tempSeats.size())) : -1;
    const engine::Ref<engine::GameObject> seat =
        seat_left ? tempSeats[static_cast<std::size_t>(i)] : engine::Ref<engine::GameObject>{};
    engine::GameObject* spot = StandingSpot(placeholder);
    if (!p) {
      warn("passanger", "route lists a passenger without a BusPassanger; it is left out");
      continue;
    }
    if (boards && !seat_left) {
      engine::log("no free seat on " + game_object().name() + ": " + object->name() +
                  " keeps waiting at " + stopName);
      continue;
    }
    p->MovePassanger(seat, busRef, stopName, spot);
    if (boards) tempSeats.erase(tempSeats.begin() + i);
  }

  double dwell = 0.0;
  if (k < route->stopTimer.size()) {
    dwell = route->stopTimer[k];
  } else {
    warn("stopTimer:" + std::to_string(k), "route has no dwell time for stop " + std::to_string(k) +
                                               "; the door button returns at once");
  }
  dwell_seconds_ = dwell;
  dwell_ends_ = engine::time() + dwell;
  schedule("ActivateOpenDoorButton", dwell, [this] { ActivateOpenDoorButton(); });
}

double BusController::dwell_left() const {
  if (!is_scheduled("ActivateOpenDoorButton")) return 0.0;
  return std::max(0.0, dwell_ends_ - engine::time());
}

void BusController::ActivateOpenDoorButton() {
  GameController* gc = Controller("door button");
  if (!gc) return;
  if (gc->openDoorButton) {
    gc->openDoorButton->set_active(true);
  } else {
    warn("openDoorButton", "the controller has no door button to show");
  }
  AdvanceTutorial();
}

void BusController::CloseDoor() {
  if (anim) anim->set_bool("DoorOpen", false);
  if (engine::Rigidbody* body = rigid.get()) body->clear_constraints();
  set_player_control(game_object(), true);
  GameController* gc = Controller("closing the doors");
  if (gc) set_driving_camera(gc->carCamera.get(), true);
  ++countBusStop;

  MissionHandler* route = missionHandler.get();
  if (!route) {
    warn("CloseDoor.route", "bus: doors closed with no route; nothing comes next");
    return;
  }
  GameManager& game = GameManager::Instance();
  engine::GameObject* stop = parkingPos.get();
  if (!stop || route->last_stop != stop->name()) {
    // An entry the route set-up had to leave empty is passed over; the index
    // follows, so that the next stop's placeholder and dwell time still match.
    std::size_t next = static_cast<std::size_t>(countBusStop);
    while (next < game.bus_stops.size() && !game.bus_stops[next]) {
      warn("CloseDoor.empty:" + std::to_string(next),
           "route stop " + std::to_string(next) + " is missing; the bus goes on to the next one");
      ++next;
    }
    if (next < game.bus_stops.size()) {
      countBusStop = static_cast<std::int32_t>(next);
      game.bus_stops[next]->set_active(true);
    } else {
      // Only a route whose last stop is misnamed gets here; the bus keeps the
      // route and its index, and the mission clock decides the level.
      warn("CloseDoor.next:" + std::to_string(countBusStop),
           "route has no stop " + std::to_string(countBusStop) + " and no stop named " +
               route->last_stop);
    }
    return;
  }

  game.mission_reward = route->fair;
  if (gc) gc->MissionComplete();
  tempSeats.clear();
  for (const auto& seat : seats)
    if (seat) tempSeats.push_back(seat);
  // The next level's route; after the last level there is none and the bus
  // holds no route until a scene load builds a new one.
  missionHandler = nullptr;
  if (gc) {
    const int following = game.mission_no + 1;
    const auto& levels = gc->levels;
    if (following >= 0 && static_cast<std::size_t>(following) < levels.size() && levels[following])
      missionHandler = levels[following]->get_component<MissionHandler>();
  }
  countBusStop = 0;
}

void BusController::HeadLights(bool isOn) {
  if (headsLight) {
    headsLight->set_active(isOn);
  } else {
    warn("headsLight", "bus " + game_object().name() + " has no headlight object");
  }
}

engine::Sequence BusController::EnableFuelStationDialog() {
  co_await engine::wait_seconds(kFuelStationWait);
  GameController* gc = Controller("fuel station");
  if (gc && gc->fuelDialog) {
    gc->fuelDialog->set_active(true);
  } else if (gc) {
    warn("fuelDialog", "the controller has no fuel station dialog");
  }
}
