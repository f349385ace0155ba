#pragma once
// The bus: what it does on contacts (stop and fuel-station volumes, water,
// pedestrians and traffic) and the whole stop visit that follows a stop
// volume: the parking wait, the snap into the bay, the doors, the seat pool
// and the route's progress.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/anim/animator.hpp"
#include "engine/core/component.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/ref.hpp"
#include "engine/core/sequence.hpp"

namespace engine {
class Rigidbody;
}
class GameController;
class MissionHandler;

class BusController : public engine::Component {
 public:
  // Seat spots, children of the bus; riding passengers walk to one and sit.
  std::vector<engine::Ref<engine::GameObject>> seats;
  // Drives the doors through the bool "DoorOpen".
  engine::Ref<engine::Animator> anim;

 private:
  engine::Ref<GameController> gameController;
  // Route record of the level being played; the next level's once a route ends.
  engine::Ref<MissionHandler> missionHandler;
  // The stop whose volume the bus entered last.
  engine::Ref<engine::GameObject> parkingPos;
  // Seats nobody has taken on this route yet.
  std::vector<engine::Ref<engine::GameObject>> tempSeats;
  // Index in the route of the stop being served or driven to next.
  std::int32_t countBusStop = 0;
  engine::Ref<engine::Rigidbody> rigid;

 public:
  engine::Ref<engine::GameObject> headsLight;
  // Told of every pedestrian or traffic car the bus strikes, with the speed
  // it struck at, after the health loss (which it does not change).
  std::function<void(float speed)> on_struck;

  void Start() override;
  void OnTriggerEnter(engine::Collider& other) override;
  void OnTriggerExit(engine::Collider& other) override;
  void OnCollisionEnter(engine::Collision& collision) override;
  // Remembers the speed before each physics step: contacts are reported after
  // the step, when the impact has already slowed the bus.
  void FixedUpdate() override;

  // Stop visit. ParkBus and EnableFuelStationDialog run as sequences under
  // their own names; ParkNow and ActivateOpenDoorButton as handlers scheduled
  // by name.
  engine::Sequence ParkBus();
  void ParkNow();
  void OpenDoor();
  void ActivateOpenDoorButton();
  void CloseDoor();
  void HeadLights(bool isOn);
  engine::Sequence EnableFuelStationDialog();

  // Read-only views for the HUD, the dialogs and tests.
  const std::vector<engine::Ref<engine::GameObject>>& free_seats() const { return tempSeats; }
  std::int32_t stop_index() const { return countBusStop; }
  engine::GameObject* parking_stop() const { return parkingPos.get(); }
  MissionHandler* route() const { return missionHandler.get(); }
  GameController* controller() const { return gameController.get(); }
  // Of the doors' dwell at the stop being served: its length and the game
  // seconds left before the door button comes back (0 when not dwelling).
  double dwell_seconds() const { return dwell_seconds_; }
  double dwell_left() const;

 private:
  float pre_step_speed_ = 0.0f;
  double dwell_seconds_ = 0.0;
  double dwell_ends_ = 0.0;
  // Finds the gameplay controller and the current level's route.
  void Wire();
  // The controller, or null with a one-time diagnostic naming `what` needed it.
  GameController* Controller(const char* what);
  // While the tutorial runs, parking and the door button's return advance it.
  void AdvanceTutorial();
  // A spot of the stop placeholder for an alighting passenger.
  engine::GameObject* StandingSpot(engine::GameObject* placeholder);
};
