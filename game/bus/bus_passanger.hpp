#pragma once
// A passenger who rides the bus: when the doors open at its boarding stop it
// walks over the navigation mesh to a seat, becomes part of the bus and sits
// down; at its drop stop it stands up, leaves the bus and walks to a spot at
// the stop. Both ways go through the bus's door: a bus template may carry a
// child named "DoorPoint" on the pavement outside its front door, where a
// boarder walks to before stepping in to its seat, and where one getting off
// steps out before walking to its spot. Without one, riders walk straight.

#include <string>

#include "engine/anim/animator.hpp"
#include "engine/core/component.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/ref.hpp"

namespace engine {
class NavMeshAgent;
}

class BusPassanger : public engine::Component {
 public:
  // Goal of the current walk: a seat of the bus or a spot at a stop.
  engine::Ref<engine::GameObject> target;
  // The bus this passenger boarded.
  engine::Ref<engine::GameObject> bus;
  engine::Ref<engine::NavMeshAgent> agent;
  // Bools "Walk", "Sit" and "Idle".
  engine::Ref<engine::Animator> anim;
  // Object names of the stops where the passenger boards and gets off.
  std::string pickStop;
  std::string dropStop;
  bool isToWalk = false;

 private:
  bool isGoingToSeat = false;

 public:
  void Start() override;
  void Update() override;

  // Offered at every door opening: a seat, the bus, the name of the stop the
  // bus is parked at and a spot of that stop.
  void MovePassanger(engine::Ref<engine::GameObject> target, engine::Ref<engine::GameObject> bus,
                     const std::string& busStopName,
                     engine::Ref<engine::GameObject> busStopPosition);
  void MoveToSeat(engine::Ref<engine::GameObject> tempSeat,
                  engine::Ref<engine::GameObject> tempBus);
  void MoveToStop(engine::Ref<engine::GameObject> tempTarget);

  bool going_to_seat() const { return isGoingToSeat; }

  // The name of the bus child riders get on and off by.
  static constexpr const char* kDoorPoint = "DoorPoint";

 private:
  // Where the walk goes first: the bus's door, on the way in.
  engine::Ref<engine::GameObject> via_;
};
