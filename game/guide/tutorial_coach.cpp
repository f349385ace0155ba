#include "game/guide/tutorial_coach.hpp"

#include "engine/core/runtime.hpp"
#include "engine/physics/rigidbody.hpp"
#include "game/dialogs/how_to_play.hpp"
#include "game/guide/route_guide.hpp"
#include "game/mission/game_controller.hpp"
#include "game/state/game_manager.hpp"
#include "packages/vehicle/controls.hpp"

namespace {

bool Shown(const engine::Ref<engine::GameObject>& o) {
  const engine::GameObject* g = o.get();
  return g && g->active_in_hierarchy();
}

}  // namespace

std::string TutorialCoach::Words(Step step, bool touch) {
  switch (step) {
    case Step::Drive:
      return touch ? "Hold the pedal on the right to drive" : "Press W / Up to drive";
    case Step::Follow:
      // The arrow over the bus is what a player sees on the road; the blue
      // line is only on the maps.
      return touch ? "Steer to follow the green arrow to the stop"
                   : "Steer with A D / Left Right to follow the green arrow";
    case Step::SlowDown:
      return touch ? "Slow down: hold the brake pedal" : "Slow down: press S / Down to brake";
    case Step::StopInBay:
      return "Stop in the bay by the shelter";
    case Step::OpenDoors:
      return touch ? "Tap Door to open the doors" : "Press E to open the doors";
    case Step::Wait:
      return "Wait while the riders get on and off";
    case Step::CloseDoors:
      return touch ? "Everyone is aboard: tap Door to close the doors"
                   : "Everyone is aboard: press E to close the doors";
    case Step::DriveOn:
      return "Well done! Drive on to the next stop";
    case Step::None:
      break;
  }
  return "";
}

TutorialCoach::Step TutorialCoach::Work() const {
  const HowToPlay* how = howToPlay.get();
  const GameController* gc = controller.get();
  // The second half of the tutorial begins when the arrow comes on.
  if (!how || !gc || !how->followArrow || !GameManager::Instance().isHowToPlay) return Step::None;
  if (gc->isMissionComplete || gc->isMissionFailed) return Step::None;
  const bool door_button = Shown(gc->openDoorButton);
  if (door_button) return gc->isDoorOpen ? Step::OpenDoors : Step::CloseDoors;
  if (!gc->isDoorOpen) return Step::Wait;
  if (!has_moved_) return Step::Drive;
  if (left_stop_at_ >= 0.0 && engine::time() - left_stop_at_ < drive_on_seconds)
    return Step::DriveOn;
  const RouteGuide* g = guide.get();
  // Parking in the bay takes the stop off the route a moment before the
  // doors can open: hold the hint the player was following.
  if (!g || g->goal() == RouteGuide::Goal::None) return step_ == Step::None ? Step::Follow : step_;
  if (g->goal() == RouteGuide::Goal::Stop) {
    if (g->distance() < bay_metres) return Step::StopInBay;
    if (g->distance() < slow_down_metres) return Step::SlowDown;
  }
  return Step::Follow;
}

void TutorialCoach::Update() {
  const GameController* gc = controller.get();
  if (gc) {
    const engine::Rigidbody* body = gc->rigid.get();
    if (body && body->speed() > moving_speed) has_moved_ = true;
    // Served at a stop (doors opened) and now under way again.
    const bool served = !gc->isDoorOpen || Shown(gc->openDoorButton);
    if (was_served_ && !served) left_stop_at_ = engine::time();
    was_served_ = served;
  }
  step_ = Work();

  const bool touch = vehicle::ControlsSettings::instance().mode == vehicle::ControlsMode::Mobile;
  if (engine::Text* t = open_doors_label.get()) t->text = Words(Step::OpenDoors, touch);
  if (engine::Text* t = close_doors_label.get()) t->text = Words(Step::CloseDoors, touch);

  // The tutorial's own labels speak for the door steps and the map.
  const HowToPlay* how = howToPlay.get();
  const bool label_up = how && (Shown(how->tapOnDoorLable) || Shown(how->tapOnDoorAgainLable) ||
                                Shown(how->followtheMapLable));
  const bool show = step_ != Step::None && !label_up;
  if (engine::GameObject* p = panel.get()) p->set_active(show);
  if (show)
    if (engine::Text* t = hint.get()) t->text = Words(step_, touch);
}
