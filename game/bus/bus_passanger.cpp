#include "game/bus/bus_passanger.hpp"

#include <glm/glm.hpp>

#include "engine/core/runtime.hpp"
#include "engine/nav/nav_mesh_agent.hpp"

namespace {

void set_bool(const engine::Ref<engine::Animator>& anim, const char* name, bool value) {
  if (engine::Animator* a = anim.get()) a->set_bool(name, value);
}

engine::GameObject* door_of(engine::GameObject* bus) {
  return bus ? bus->find_child(BusPassanger::kDoorPoint) : nullptr;
}

}  // namespace

void BusPassanger::Start() {
  isToWalk = false;
  if (!anim)
    engine::warn_once("BusPassanger.anim:" + game_object().name(),
                      "passenger " + game_object().name() + " has no animator");
  if (!agent)
    engine::warn_once("BusPassanger.agent:" + game_object().name(),
                      "passenger " + game_object().name() + " has no navigation agent");
}

void BusPassanger::MovePassanger(engine::Ref<engine::GameObject> target,
                                 engine::Ref<engine::GameObject> bus,
                                 const std::string& busStopName,
                                 engine::Ref<engine::GameObject> busStopPosition) {
  // Boarding is tested first: a passenger whose two stops share a name
  // boards there and stays on.
  if (busStopName == pickStop) {
    MoveToSeat(target, bus);
  } else if (busStopName == dropStop) {
    MoveToStop(busStopPosition);
  }
}

void BusPassanger::MoveToSeat(engine::Ref<engine::GameObject> tempSeat,
                              engine::Ref<engine::GameObject> tempBus) {
  if (!tempSeat || !tempBus) {
    engine::warn_once("BusPassanger.seat:" + game_object().name(),
                      "passenger " + game_object().name() + " was offered no seat or no bus");
    return;
  }
  target = tempSeat;
  bus = tempBus;
  isGoingToSeat = true;
  // In by the door, not through the side of the bus.
  via_ = door_of(bus.get());
  if (engine::NavMeshAgent* a = agent.get()) a->set_enabled(true);
  // From here on the passenger moves with the bus.
  game_object().set_parent(bus.get(), true);
  isToWalk = true;
}

void BusPassanger::MoveToStop(engine::Ref<engine::GameObject> tempTarget) {
  if (!tempTarget) {
    engine::warn_once("BusPassanger.spot:" + game_object().name(),
                      "passenger " + game_object().name() + " was offered no spot to stand at");
    return;
  }
  target = tempTarget;
  set_bool(anim, "Sit", false);
  isGoingToSeat = false;
  via_ = {};
  // Out by the door: a rider on the bus steps out there before walking off.
  if (game_object().parent() == bus.get())
    if (engine::GameObject* door = door_of(bus.get()))
      game_object().set_position_and_rotation(door->position(), door->rotation());
  game_object().set_parent(nullptr, true);
  if (engine::NavMeshAgent* a = agent.get()) a->set_enabled(true);
  isToWalk = true;
}

void BusPassanger::Update() {
  if (!isToWalk) return;
  engine::GameObject* goal = target.get();
  if (!goal) {
    engine::warn_once("BusPassanger.target:" + game_object().name(),
                      "passenger " + game_object().name() + " lost the goal of its walk");
    return;
  }
  engine::NavMeshAgent* a = agent.get();
  // Boarding, the walk over the mesh ends at the door; from there the rider
  // steps in to its seat.
  engine::GameObject* walk_to = via_ ? via_.get() : goal;
  // The goal is sent every frame, so a seat that moves with the bus is followed.
  if (a) a->set_destination(walk_to->position());
  set_bool(anim, "Walk", true);
  if (a) {
    if (a->path_pending()) return;
    if (a->remaining_distance() > a->stopping_distance) return;
    const glm::vec3 v = a->velocity();
    if (a->has_path() && glm::dot(v, v) != 0.0f) return;
  }
  // Arrived.
  via_ = {};
  isToWalk = false;
  set_bool(anim, "Walk", false);
  set_bool(anim, isGoingToSeat ? "Sit" : "Idle", true);
  game_object().set_position_and_rotation(goal->position(), goal->rotation());
  if (a) a->set_enabled(false);
}
