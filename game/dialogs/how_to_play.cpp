/*
 * Walks a new player through the first level by switching hint labels and turning an arrow on the
 * bus. The animation calls EnableArrow to find the arrow and the first marker, after which Update
 * keeps it aimed at target. Each Next call acts on the current count and then advances it, so the
 * order of the calls decides which hint appears. The shared isHowToPlay flag is raised in Start
 * and dropped at the last step or on destruction.
 */
#include "game/dialogs/how_to_play.hpp"

#include <limits>

#include "engine/core/runtime.hpp"
#include "engine/ui/ui.hpp"
#include "game/mission/game_controller.hpp"
#include "game/state/game_manager.hpp"
#include "game/state/saved_progress.hpp"

namespace {

void SetActive(const engine::Ref<engine::GameObject>& object, bool active) {
  if (engine::GameObject* o = object.get()) o->set_active(active);
}

}  // namespace

void HowToPlay::Start() {
  GameManager::Instance().isHowToPlay = true;
}

void HowToPlay::OnDestroy() {
  // Leaving the tutorial level early (pause "Home", failed "Menu") must not
  // send later levels down the tutorial's paths.
  GameManager::Instance().isHowToPlay = false;
}

void HowToPlay::Update() {
  if (!followArrow) return;
  // Both references are looked up again each frame, so a missing arrow or target just skips the
  // turn.
  engine::GameObject* arrow = guideArrow.get();
  engine::GameObject* to = target.get();
  if (arrow != nullptr && to != nullptr) arrow->look_at(to->position());
}

void HowToPlay::Next() {
  // Steps 0 to 3 cover the first stop: show the door hint, hide it, show the "again" hint, hide it
  // and aim at marker 1. Steps 4 to 7 repeat the labels for the second stop, and 7 ends the
  // tutorial.
  switch (count) {
    case 0:
    case 4:
      SetActive(tapOnDoorLable, true);
      break;
    case 1:
    case 5:
      SetActive(tapOnDoorLable, false);
      break;
    case 2:
    case 6:
      SetActive(tapOnDoorAgainLable, true);
      break;
    case 3:
      SetActive(tapOnDoorAgainLable, false);
      schedule("EnableFollowTheMapLable", 0.5, [this] { EnableFollowTheMapLable(); });
      if (engine::GameObject* second = Marker(1)) target = second->ref();
      break;
    case 7:
      SetActive(tapOnDoorAgainLable, false);
      schedule("EnableFollowTheMapLable", 0.5, [this] { EnableFollowTheMapLable(); });
      if (engine::GameObject* container = game_object().parent()) container->set_active(false);
      GameManager::Instance().isHowToPlay = false;
      SetActive(guideArrow, false);
      break;
    default:
      break;
  }
  // Calls after step 7 fall into the default case; stopping at the maximum avoids signed overflow.
  if (count < std::numeric_limits<std::int32_t>::max()) ++count;
}

void HowToPlay::TutorialComplete() {
  saved_progress::UnlockAfter(engine::prefs(), GameManager::Instance().mission_no);
  SetActive(tutorialCompleteDialog, true);
}

void HowToPlay::PlayNextAnimation() {
  // Set even without an animator, so IntroShowing stops reporting the opening once the controls
  // are confirmed.
  controls_chosen_ = true;
  if (engine::Animator* a = anim.get()) a->set_trigger("SecondPart");
}

bool HowToPlay::IntroShowing() const {
  return !controls_chosen_ && game_object().active_in_hierarchy();
}

void HowToPlay::EnableSettingDialog() {
  SetActive(settingDialog, true);
}

void HowToPlay::PauseAnimation() {
  if (engine::Animator* a = anim.get()) a->set_enabled(false);
}

void HowToPlay::PlayAnimation() {
  if (engine::Animator* a = anim.get()) a->set_enabled(true);
}

void HowToPlay::EnableArrow() {
  GameController* controller = gameController.get();
  bus = controller != nullptr ? controller->bus : engine::Ref<engine::GameObject>{};
  engine::GameObject* the_bus = bus.get();
  engine::GameObject* arrow = the_bus != nullptr ? the_bus->find_child("GuideArrow") : nullptr;
  // A direct child is preferred; the deeper search covers an arrow nested further down in the bus
  // model.
  if (the_bus != nullptr && arrow == nullptr) arrow = the_bus->find_descendant("GuideArrow");
  guideArrow = arrow != nullptr ? arrow->ref() : engine::Ref<engine::GameObject>{};
  if (arrow != nullptr) {
    arrow->set_active(true);
  } else {
    engine::warn_once("tutorial arrow", "tutorial: the bus has no GuideArrow");
  }
  engine::GameObject* first = Marker(0);
  target = first != nullptr ? first->ref() : engine::Ref<engine::GameObject>{};
  engine::log(first != nullptr ? first->name() : std::string("Null"));
  // The overlay image stops taking pointer hits, so it no longer blocks the controls beneath it.
  if (auto* image = game_object().get_component<engine::Image>()) image->raycast_target = false;
  followArrow = true;
}

void HowToPlay::Restart() {
  GameManager& game = GameManager::Instance();
  // GameManager outlives the scene, so the mission and the collected stops must be reset before
  // reloading.
  game.mission_no = 0;
  game.bus_stops.clear();
  engine::load_scene(engine::active_scene_name());
}

void HowToPlay::EnableFollowTheMapLable() {
  SetActive(followtheMapLable, true);
  // With the 0.5 s delay in Next, the label shows from about 0.5 s to 2.5 s after the step.
  schedule("DeActivateFollowTheMapLable", 2.0, [this] { DeActivateFollowTheMapLable(); });
}

void HowToPlay::DeActivateFollowTheMapLable() {
  SetActive(followtheMapLable, false);
}

engine::GameObject* HowToPlay::Marker(std::size_t index) const {
  GameController* controller = gameController.get();
  engine::GameObject* level =
      controller != nullptr && !controller->levels.empty() ? controller->levels[0].get() : nullptr;
  engine::GameObject* marker = level != nullptr ? level->child(index) : nullptr;
  if (marker == nullptr)
    engine::warn_once("tutorial marker " + std::to_string(index),
                      "tutorial: the tutorial level has no marker " + std::to_string(index));
  return marker;
}
